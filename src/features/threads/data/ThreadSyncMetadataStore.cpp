#include "features/threads/data/ThreadSyncMetadataStore.h"

#include "backend/JSONDecoding.h"
#include "platform/AppFolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmor {

namespace {

// One thread's entry as the file holds it.
struct StoredMetadata {
    QString threadID;
    std::optional<QDateTime> remoteUpdatedAt;
    std::optional<QDateTime> snapshotRemoteUpdatedAt;
    bool hasCompleteSnapshot = false;
    bool hasPendingLocalChanges = false;
    std::optional<QDateTime> lastSyncedAt;
    QSet<QString> pendingMessageIDs;

    static StoredMetadata empty(const QString& threadID)
    {
        StoredMetadata entry;
        entry.threadID = threadID;
        return entry;
    }

    ThreadSyncMetadata toMetadata() const
    {
        ThreadSyncMetadata metadata;
        metadata.threadID = ConversationThreadID(threadID);
        metadata.remoteUpdatedAt = remoteUpdatedAt;
        metadata.snapshotRemoteUpdatedAt = snapshotRemoteUpdatedAt;
        metadata.hasCompleteSnapshot = hasCompleteSnapshot;
        metadata.hasPendingLocalChanges = hasPendingLocalChanges;
        metadata.lastSyncedAt = lastSyncedAt;
        metadata.pendingMessageIDs = pendingMessageIDs;
        return metadata;
    }
};

using UserEntries = QHash<QString, StoredMetadata>;

// Dates in the file are seconds (with fractions) since 2001-01-01T00:00:00Z.
constexpr qint64 referenceDateMSecsSinceEpoch = 978'307'200'000;
// Far beyond any real date, yet well inside what QDateTime holds.
constexpr double largestDateSeconds = 1.0e12;

double secondsSinceReferenceDate(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMSecsSinceEpoch) / 1000.0;
}

std::optional<QDateTime> readDate(const JsonDecoder& decoder, QLatin1StringView key)
{
    const std::optional<double> seconds = decoder.decodeIfPresent<double>(key);
    if (!seconds)
        return std::nullopt;
    if (!std::isfinite(*seconds) || std::abs(*seconds) > largestDateSeconds) {
        DecodingError error = DecodingError::dataCorrupted(QStringLiteral("date out of range"));
        error.prependKey(key);
        throw error;
    }
    const auto milliseconds = static_cast<qint64>(std::llround(*seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(milliseconds + referenceDateMSecsSinceEpoch, QTimeZone::utc());
}

StoredMetadata readEntry(const JsonDecoder& decoder)
{
    StoredMetadata entry;
    entry.threadID = decoder.requiredString("threadID");
    entry.remoteUpdatedAt = readDate(decoder, QLatin1StringView("remoteUpdatedAt"));
    entry.snapshotRemoteUpdatedAt = readDate(decoder, QLatin1StringView("snapshotRemoteUpdatedAt"));
    entry.hasCompleteSnapshot = decoder.requiredBool("hasCompleteSnapshot");
    entry.hasPendingLocalChanges = decoder.requiredBool("hasPendingLocalChanges");
    entry.lastSyncedAt = readDate(decoder, QLatin1StringView("lastSyncedAt"));
    const QList<QString> pending = decoder.requiredArray<QString>("pendingMessageIDs");
    entry.pendingMessageIDs = QSet<QString>(pending.cbegin(), pending.cend());
    return entry;
}

// The file: one object, thread ID to entry. Throws DecodingError.
UserEntries decodeFile(const QByteArray& bytes)
{
    const QJsonValue root = parseJsonText(bytes);
    if (!root.isObject())
        throw DecodingError::typeMismatch(QLatin1StringView("Dictionary"));
    const QJsonObject object = root.toObject();
    UserEntries entries;
    entries.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        try {
            entries.insert(it.key(), readEntry(JsonDecoder::fromValue(it.value())));
        } catch (DecodingError& error) {
            error.prependMapEntry();
            throw;
        }
    }
    return entries;
}

QJsonObject encodeEntry(const StoredMetadata& entry)
{
    QJsonObject object;
    object.insert(QStringLiteral("threadID"), entry.threadID);
    if (entry.remoteUpdatedAt)
        object.insert(QStringLiteral("remoteUpdatedAt"), secondsSinceReferenceDate(*entry.remoteUpdatedAt));
    if (entry.snapshotRemoteUpdatedAt)
        object.insert(QStringLiteral("snapshotRemoteUpdatedAt"), secondsSinceReferenceDate(*entry.snapshotRemoteUpdatedAt));
    object.insert(QStringLiteral("hasCompleteSnapshot"), entry.hasCompleteSnapshot);
    object.insert(QStringLiteral("hasPendingLocalChanges"), entry.hasPendingLocalChanges);
    if (entry.lastSyncedAt)
        object.insert(QStringLiteral("lastSyncedAt"), secondsSinceReferenceDate(*entry.lastSyncedAt));
    // Sorted only so that equal contents give equal files.
    QStringList pending(entry.pendingMessageIDs.cbegin(), entry.pendingMessageIDs.cend());
    pending.sort();
    object.insert(QStringLiteral("pendingMessageIDs"), QJsonArray::fromStringList(pending));
    return object;
}

QByteArray encodeFile(const UserEntries& entries)
{
    QJsonObject object;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        object.insert(it.key(), encodeEntry(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool isUnreservedCodePoint(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

struct ThreadSyncMetadataStore::State {
    QString baseDirectory;
    std::map<QString, UserEntries> cacheByUserID;
    QSet<QString> loadedUserIDs;

    QString filePath(const QString& userID) const
    {
        return QDir(baseDirectory).filePath(userFolderName(userID) + QLatin1Char('/') + fileName);
    }

    void loadIfNeeded(const QString& userID)
    {
        if (loadedUserIDs.contains(userID))
            return;
        const QString path = filePath(userID);
        UserEntries entries;
        if (QFileInfo::exists(path)) {
            try {
                entries = readFile(path);
            } catch (const std::exception& error) {
                moveAside(path, localizedDescription(error));
                entries.clear();
            }
        }
        cacheByUserID[userID] = std::move(entries);
        loadedUserIDs.insert(userID);
    }

    static UserEntries readFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ThreadSyncMetadataFileError(QStringLiteral("The file could not be opened: ") + file.errorString());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw ThreadSyncMetadataFileError(QStringLiteral("The file could not be read: ") + file.errorString());
        return decodeFile(bytes);
    }

    // The bookkeeping can be rebuilt from the service: a file that does not read is kept for a
    // look later but must not stop its user's every operation.
    static void moveAside(const QString& path, const QString& reason)
    {
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        QString target = path + QLatin1Char('.') + stamp;
        for (int attempt = 2; QFileInfo::exists(target); ++attempt)
            target = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(attempt);
        if (QFile::rename(path, target)) {
            qWarning().noquote() << "Thread sync metadata could not be read (" + reason + "); it was moved to" << target
                                 << "and starts over empty.";
        } else {
            qWarning().noquote() << "Thread sync metadata could not be read (" + reason + ") nor moved aside from"
                                 << path << "; it starts over empty and the next change replaces the file.";
        }
    }

    void persist(const QString& userID) const
    {
        const QString path = filePath(userID);
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw ThreadSyncMetadataFileError(QStringLiteral("The thread sync metadata folder could not be created: ")
                                              + folder);

        const auto cached = cacheByUserID.find(userID);
        const QByteArray bytes = encodeFile(cached == cacheByUserID.end() ? UserEntries() : cached->second);

        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw ThreadSyncMetadataFileError(QStringLiteral("The thread sync metadata file could not be written: ")
                                              + file.errorString());
    }

    // The stored entry or an empty one; loaded before.
    StoredMetadata entry(const QString& userID, const QString& threadID) const
    {
        const auto cached = cacheByUserID.find(userID);
        if (cached != cacheByUserID.end()) {
            const auto found = cached->second.constFind(threadID);
            if (found != cached->second.cend())
                return *found;
        }
        return StoredMetadata::empty(threadID);
    }

    // The cache keeps the change even when writing fails, so a later write stores it.
    void store(const StoredMetadata& entry, const QString& userID, const QString& threadID)
    {
        cacheByUserID[userID].insert(threadID, entry);
        persist(userID);
    }

    void setPending(const QString& userID, const QString& threadID, const QString& messageID, bool pending)
    {
        loadIfNeeded(userID);
        StoredMetadata current = entry(userID, threadID);
        if (pending)
            current.pendingMessageIDs.insert(messageID);
        else
            current.pendingMessageIDs.remove(messageID);
        current.hasPendingLocalChanges = !current.pendingMessageIDs.isEmpty();
        store(current, userID, threadID);
    }
};

ThreadSyncMetadataStore::ThreadSyncMetadataStore(std::optional<QString> baseDirectory)
    : m_state(std::make_shared<State>())
{
    m_state->baseDirectory = baseDirectory ? *baseDirectory : defaultBaseDirectory();
}

ThreadSyncMetadataStore::~ThreadSyncMetadataStore() = default;

QString ThreadSyncMetadataStore::defaultBaseDirectory()
{
    return QDir(platform::AppFolders::applicationData()).filePath(QStringLiteral("Velmor/ThreadModule"));
}

QString ThreadSyncMetadataStore::userFolderName(const QString& userID)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QString folder;
    folder.reserve(userID.size() * 3);
    for (const char32_t codePoint : QStringView(userID).toUcs4()) {
        if (isUnreservedCodePoint(codePoint)) {
            folder.append(QString::fromUcs4(&codePoint, 1));
            continue;
        }
        const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
        for (const char byte : bytes) {
            const auto value = static_cast<unsigned char>(byte);
            folder.append(QLatin1Char('%'));
            folder.append(QLatin1Char(hexDigits[value >> 4]));
            folder.append(QLatin1Char(hexDigits[value & 0x0F]));
        }
    }
    return folder.isEmpty() ? QStringLiteral("unknown") : folder;
}

QString ThreadSyncMetadataStore::filePath(const QString& userID) const
{
    return m_state->filePath(userID);
}

QCoro::Task<ThreadSyncMetadata> ThreadSyncMetadataStore::metadata(QString userID, QString threadID)
{
    auto job = [state = m_state, userID, threadID] {
        state->loadIfNeeded(userID);
        return state->entry(userID, threadID).toMetadata();
    };
    ThreadSyncMetadata result = co_await m_executor.run(std::move(job));
    co_return result;
}

QCoro::Task<void> ThreadSyncMetadataStore::recordRemoteUpdatedAt(QString userID, QString threadID,
                                                                 std::optional<QDateTime> remoteUpdatedAt)
{
    auto job = [state = m_state, userID, threadID, remoteUpdatedAt] {
        state->loadIfNeeded(userID);
        StoredMetadata current = state->entry(userID, threadID);
        if (remoteUpdatedAt) {
            if (!current.remoteUpdatedAt || *remoteUpdatedAt > *current.remoteUpdatedAt)
                current.remoteUpdatedAt = remoteUpdatedAt;
        }
        state->store(current, userID, threadID);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> ThreadSyncMetadataStore::markSnapshotComplete(QString userID, QString threadID,
                                                                std::optional<QDateTime> remoteUpdatedAt)
{
    auto job = [state = m_state, userID, threadID, remoteUpdatedAt] {
        state->loadIfNeeded(userID);
        StoredMetadata current = state->entry(userID, threadID);
        if (remoteUpdatedAt)
            current.remoteUpdatedAt = remoteUpdatedAt;
        current.snapshotRemoteUpdatedAt = remoteUpdatedAt ? remoteUpdatedAt : current.remoteUpdatedAt;
        current.hasCompleteSnapshot = true;
        current.lastSyncedAt = QDateTime::currentDateTimeUtc();
        state->store(current, userID, threadID);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> ThreadSyncMetadataStore::setMessagePending(QString userID, QString threadID, QString messageID,
                                                             bool pending)
{
    auto job = [state = m_state, userID, threadID, messageID, pending] {
        state->setPending(userID, threadID, messageID, pending);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> ThreadSyncMetadataStore::clearPendingMessage(QString userID, QString threadID, QString messageID)
{
    auto job = [state = m_state, userID, threadID, messageID] {
        state->setPending(userID, threadID, messageID, false);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> ThreadSyncMetadataStore::removeMetadata(QString userID, QString threadID)
{
    auto job = [state = m_state, userID, threadID] {
        state->loadIfNeeded(userID);
        const auto cached = state->cacheByUserID.find(userID);
        if (cached != state->cacheByUserID.end())
            cached->second.remove(threadID);
        state->persist(userID);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<void> ThreadSyncMetadataStore::unloadUser(QString userID)
{
    auto job = [state = m_state, userID] {
        state->cacheByUserID.erase(userID);
        state->loadedUserIDs.remove(userID);
    };
    co_await m_executor.run(std::move(job));
}

} // namespace velmor
