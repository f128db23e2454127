#include "features/threads/data/ThreadLocalStore.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"
#include "features/messages/domain/ContentPart.h"
#include "features/messages/domain/ReasoningPart.h"
#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreChangeSet.h"
#include "store/StoreCoding.h"
#include "store/StoreError.h"
#include "store/StoreFetches.h"

#include <QHash>
#include <QJsonDocument>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <array>
#include <utility>

namespace velmor {

namespace {

void throwIfCancelled(const platform::CancellationToken& cancel)
{
    if (cancel.isCancelled())
        throw CancelledError();
}

int columnIndex(const QSqlRecord& record, QLatin1StringView name)
{
    const int index = record.indexOf(name);
    if (index < 0)
        throw StoreError(QStringLiteral("A store read has no column named ") + name);
    return index;
}

std::optional<StoreObjectID> objectIDOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

QString compactJson(const QJsonDocument& document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// ---------------------------------------------------------------------------------------------
// Thread rows

// The attribute values of one thread row, in the form they are bound.
struct ThreadRowValues {
    QVariant name, type, projectID, llmProvider, model, isVisible, realtimeActive, status, createdAt, updatedAt;
};

// Summaries and details carry the same fields and share this one mapping.
template <typename Record>
ThreadRowValues threadRowValues(const Record& record)
{
    ThreadRowValues values;
    values.name = StoreCoding::fromText(record.name);
    // `unknown` is what the reader makes of a type it does not know: it is not written back.
    values.type = record.kind == ConversationThreadKind::unknown ? QVariant() : QVariant(toString(record.kind));
    values.projectID = StoreCoding::fromText(record.projectID);
    values.llmProvider = StoreCoding::fromText(record.llmProvider);
    values.model = StoreCoding::fromText(record.modelID);
    values.isVisible = StoreCoding::fromBool(record.isVisible);
    values.realtimeActive = StoreCoding::fromBool(record.isRealtimeActive);
    values.status = StoreCoding::fromText(record.status);
    values.createdAt = StoreCoding::fromDate(record.createdAt);
    values.updatedAt = StoreCoding::fromDate(record.updatedAt);
    return values;
}

void bindThreadValues(SqlStatement& statement, const ThreadRowValues& values)
{
    statement.bind(QStringLiteral(":name"), values.name)
        .bind(QStringLiteral(":type"), values.type)
        .bind(QStringLiteral(":projectID"), values.projectID)
        .bind(QStringLiteral(":llmProvider"), values.llmProvider)
        .bind(QStringLiteral(":model"), values.model)
        .bind(QStringLiteral(":isVisible"), values.isVisible)
        .bind(QStringLiteral(":realtimeActive"), values.realtimeActive)
        .bind(QStringLiteral(":status"), values.status)
        .bind(QStringLiteral(":createdAt"), values.createdAt)
        .bind(QStringLiteral(":updatedAt"), values.updatedAt);
}

std::optional<StoreObjectID> findThread(SqlStatement& find, const QString& userID, const QString& threadID)
{
    find.bind(QStringLiteral(":userID"), userID).bind(QStringLiteral(":threadID"), threadID).exec();
    std::optional<StoreObjectID> found;
    if (find.next())
        found = objectIDOf(find.value(QStringLiteral("objectID")));
    find.finish();
    return found;
}

std::optional<StoreObjectID> findThread(const QSqlDatabase& database, const QString& userID, const QString& threadID)
{
    SqlStatement find(database, StoreFetches::thread);
    return findThread(find, userID, threadID);
}

// Inserts or overwrites thread rows of one user within one write job; the statements are
// prepared once for the whole job.
class ThreadRowWriter {
public:
    explicit ThreadRowWriter(const QSqlDatabase& database)
        : m_find(database, StoreFetches::thread)
        , m_insert(database,
                   "INSERT INTO ThreadEntity (threadID, userID, name, type, projectID, llmProvider, model, "
                   "isVisible, realtime_active, status, createdAt, updatedAt) "
                   "VALUES (:threadID, :userID, :name, :type, :projectID, :llmProvider, :model, "
                   ":isVisible, :realtimeActive, :status, :createdAt, :updatedAt)")
        // Only a row whose values differ is touched, so that rewriting the same values reports no
        // change. `needSync` and the messages are not this mapping's and stay as they are.
        , m_update(database,
                   "UPDATE ThreadEntity SET name = :name, type = :type, projectID = :projectID, "
                   "llmProvider = :llmProvider, model = :model, isVisible = :isVisible, "
                   "realtime_active = :realtimeActive, status = :status, createdAt = :createdAt, "
                   "updatedAt = :updatedAt "
                   "WHERE objectID = :objectID AND NOT (name IS :name AND type IS :type AND projectID IS :projectID "
                   "AND llmProvider IS :llmProvider AND model IS :model AND isVisible IS :isVisible "
                   "AND realtime_active IS :realtimeActive AND status IS :status AND createdAt IS :createdAt "
                   "AND updatedAt IS :updatedAt)")
    {
    }

    // The row's object ID.
    template <typename Record>
    StoreObjectID upsert(const QString& userID, const Record& record, StoreChangeSet& changes)
    {
        const ThreadRowValues values = threadRowValues(record);
        if (const std::optional<StoreObjectID> existing = findThread(m_find, userID, record.id.rawValue)) {
            bindThreadValues(m_update, values);
            m_update.bind(QStringLiteral(":objectID"), *existing).exec();
            if (m_update.rowsAffected() > 0)
                changes.recordUpdate(StoreEntity::ThreadEntity, *existing);
            return *existing;
        }
        bindThreadValues(m_insert, values);
        m_insert.bind(QStringLiteral(":threadID"), StoreCoding::fromText(record.id.rawValue))
            .bind(QStringLiteral(":userID"), StoreCoding::fromText(userID))
            .exec();
        const StoreObjectID inserted = m_insert.lastInsertID();
        changes.recordInsert(StoreEntity::ThreadEntity, inserted);
        return inserted;
    }

private:
    SqlStatement m_find;
    SqlStatement m_insert;
    SqlStatement m_update;
};

struct ThreadColumns {
    int threadID, userID, name, type, projectID, llmProvider, model, isVisible, realtimeActive, status, createdAt,
        updatedAt;

    explicit ThreadColumns(const QSqlRecord& record)
        : threadID(columnIndex(record, QLatin1StringView("threadID")))
        , userID(columnIndex(record, QLatin1StringView("userID")))
        , name(columnIndex(record, QLatin1StringView("name")))
        , type(columnIndex(record, QLatin1StringView("type")))
        , projectID(columnIndex(record, QLatin1StringView("projectID")))
        , llmProvider(columnIndex(record, QLatin1StringView("llmProvider")))
        , model(columnIndex(record, QLatin1StringView("model")))
        , isVisible(columnIndex(record, QLatin1StringView("isVisible")))
        , realtimeActive(columnIndex(record, QLatin1StringView("realtime_active")))
        , status(columnIndex(record, QLatin1StringView("status")))
        , createdAt(columnIndex(record, QLatin1StringView("createdAt")))
        , updatedAt(columnIndex(record, QLatin1StringView("updatedAt")))
    {
    }
};

ConversationThreadKind threadKindFromRow(const std::optional<QString>& type)
{
    if (!type)
        return ConversationThreadKind::message;
    return conversationThreadKindFromString(*type).value_or(ConversationThreadKind::unknown);
}

// Nothing for a row without thread or user ID.
std::optional<ConversationThreadDetails> readThreadRow(const SqlStatement& row, const ThreadColumns& columns)
{
    const std::optional<QString> threadID = StoreCoding::toText(row.value(columns.threadID));
    const std::optional<QString> userID = StoreCoding::toText(row.value(columns.userID));
    if (!threadID || !userID)
        return std::nullopt;

    ConversationThreadDetails details;
    details.id = ConversationThreadID(*threadID);
    details.ownerUserID = *userID;
    details.name = StoreCoding::toText(row.value(columns.name)).value_or(QString());
    details.kind = threadKindFromRow(StoreCoding::toText(row.value(columns.type)));
    details.projectID = StoreCoding::toText(row.value(columns.projectID));
    details.llmProvider = StoreCoding::toText(row.value(columns.llmProvider)).value_or(QString());
    details.modelID = StoreCoding::toText(row.value(columns.model));
    details.isVisible = StoreCoding::toBool(row.value(columns.isVisible));
    details.isRealtimeActive = StoreCoding::toBool(row.value(columns.realtimeActive));
    details.status = StoreCoding::toText(row.value(columns.status));
    details.createdAt = StoreCoding::toDate(row.value(columns.createdAt));
    details.updatedAt = StoreCoding::toDate(row.value(columns.updatedAt));
    return details;
}

// The user's thread, hidden or not; nothing when it is not cached for the user.
std::optional<ConversationThreadDetails> readThread(const QSqlDatabase& database, const QString& userID,
                                                    const QString& threadID)
{
    SqlStatement rows(database, StoreFetches::thread);
    rows.bind(QStringLiteral(":userID"), userID).bind(QStringLiteral(":threadID"), threadID).exec();
    if (!rows.next())
        return std::nullopt;
    return readThreadRow(rows, ThreadColumns(rows.query().record()));
}

// ---------------------------------------------------------------------------------------------
// Message rows

// The attributes of a message row that the mapping writes, in this order; `toThread` is apart.
enum MessageColumn {
    messageIDColumn,
    threadIDColumn,
    senderColumn,
    modelColumn,
    typeColumn,
    createdAtColumn,
    timestampColumn,
    verbosityColumn,
    contentColumn,
    reasoningColumn,
    metadataColumn,
    isFavoriteColumn,
    isReadColumn,
    favoriteAtColumn,
    readAtColumn,
    messageColumnCount,
};

constexpr std::array<QLatin1StringView, messageColumnCount> messageColumnNames {
    QLatin1StringView("messageID"),  QLatin1StringView("threadID"),  QLatin1StringView("sender"),
    QLatin1StringView("model"),      QLatin1StringView("type"),      QLatin1StringView("createdAt"),
    QLatin1StringView("timestamp"),  QLatin1StringView("verbosity"), QLatin1StringView("content"),
    QLatin1StringView("reasoning"),  QLatin1StringView("metadata"),  QLatin1StringView("isFavorite"),
    QLatin1StringView("isRead"),     QLatin1StringView("favoriteAt"), QLatin1StringView("readAt"),
};

// The values of one message row as they are bound (and as a read returns them).
using MessageRowValues = std::array<QVariant, messageColumnCount>;

const std::array<QString, messageColumnCount>& messagePlaceholders()
{
    static const std::array<QString, messageColumnCount> placeholders = [] {
        std::array<QString, messageColumnCount> names;
        for (int column = 0; column < messageColumnCount; ++column)
            names[column] = QLatin1Char(':') + messageColumnNames[column];
        return names;
    }();
    return placeholders;
}

// Encodes everything before anything is written, so a part that does not convert ends the job
// with nothing of the message stored.
MessageRowValues messageRowValues(const ConversationThreadMessage& message)
{
    QList<ContentPart> parts;
    parts.reserve(message.content.size());
    for (const ConversationThreadContentPart& part : message.content)
        parts.append(makeContentPart(part));

    // A row without a readable creation time could never be read back, and would fail every
    // page of its thread: such a message is refused instead of stored.
    if (!message.createdAt.isValid())
        throw ThreadMappingError::invalidDate(QStringLiteral("MessageEntity.createdAt"), QString());
    const QString timestamp = formatServerDate(message.createdAt);

    MessageRowValues values;
    values[messageIDColumn] = StoreCoding::fromText(message.id);
    values[threadIDColumn] = StoreCoding::fromText(message.threadID.rawValue);
    values[senderColumn] = toString(message.sender);
    values[modelColumn] = StoreCoding::fromText(message.modelID);
    values[typeColumn] = StoreCoding::fromText(message.type);
    values[createdAtColumn] = StoreCoding::fromDate(message.createdAt);
    values[timestampColumn] = timestamp.isEmpty() ? QVariant() : QVariant(timestamp);
    values[verbosityColumn] = StoreCoding::fromText(message.verbosity);
    values[contentColumn] = compactJson(QJsonDocument(ContentPart::listToJson(parts)));
    if (message.reasoning) {
        ReasoningPart reasoning;
        reasoning.effort = message.reasoning->effort;
        reasoning.summary.text = message.reasoning->summaryText;
        reasoning.summary.type = message.reasoning->summaryType;
        values[reasoningColumn] = compactJson(QJsonDocument(reasoning.toJson()));
    }
    values[metadataColumn] = StoreCoding::fromData(message.metadataJSON);
    values[isFavoriteColumn] = StoreCoding::fromBool(message.isFavorite);
    values[isReadColumn] = StoreCoding::fromBool(message.isRead);
    values[favoriteAtColumn] = StoreCoding::fromDate(message.favoriteAt);
    values[readAtColumn] = StoreCoding::fromDate(message.readAt);
    return values;
}

// Whether a stored column value equals the one that would be bound (NULL only equals NULL).
bool sameStoredValue(const QVariant& stored, const QVariant& bound)
{
    if (stored.isNull() || bound.isNull())
        return stored.isNull() && bound.isNull();
    switch (bound.typeId()) {
    case QMetaType::QString:
        return stored.toString() == bound.toString();
    case QMetaType::QByteArray:
        return stored.toByteArray() == bound.toByteArray();
    default:
        return stored.toLongLong() == bound.toLongLong();
    }
}

bool sameRow(const MessageRowValues& stored, const MessageRowValues& bound)
{
    for (int column = 0; column < messageColumnCount; ++column) {
        if (!sameStoredValue(stored[column], bound[column]))
            return false;
    }
    return true;
}

// A cached row as the replacement of a conversation compares it.
struct StoredMessageRow {
    StoreObjectID objectID = 0;
    MessageRowValues values;
};

// Inserts or overwrites message rows within one write job; the statements are prepared once.
class MessageRowWriter {
public:
    explicit MessageRowWriter(const QSqlDatabase& database)
        : m_insert(database,
                   "INSERT INTO MessageEntity (messageID, threadID, toThread, sender, model, type, createdAt, "
                   "timestamp, verbosity, content, reasoning, metadata, isFavorite, isRead, favoriteAt, readAt) "
                   "VALUES (:messageID, :threadID, :toThread, :sender, :model, :type, :createdAt, :timestamp, "
                   ":verbosity, :content, :reasoning, :metadata, :isFavorite, :isRead, :favoriteAt, :readAt)")
        // Every attribute is written: nothing of the old row survives.
        , m_update(database,
                   "UPDATE MessageEntity SET messageID = :messageID, threadID = :threadID, toThread = :toThread, "
                   "sender = :sender, model = :model, type = :type, createdAt = :createdAt, timestamp = :timestamp, "
                   "verbosity = :verbosity, content = :content, reasoning = :reasoning, metadata = :metadata, "
                   "isFavorite = :isFavorite, isRead = :isRead, favoriteAt = :favoriteAt, readAt = :readAt "
                   "WHERE objectID = :objectID")
    {
    }

    // `stored` is the row's current content when the caller has read it: a row that already
    // holds these values is left alone and reported as unchanged.
    void write(const ConversationThreadMessage& message, std::optional<StoreObjectID> existing, StoreObjectID thread,
               StoreChangeSet& changes, const MessageRowValues* stored = nullptr)
    {
        const MessageRowValues values = messageRowValues(message);
        if (existing) {
            if (stored && sameRow(*stored, values))
                return;
            bind(m_update, values, thread);
            m_update.bind(QStringLiteral(":objectID"), *existing).exec();
            if (m_update.rowsAffected() > 0)
                changes.recordUpdate(StoreEntity::MessageEntity, *existing);
            return;
        }
        bind(m_insert, values, thread);
        m_insert.exec();
        changes.recordInsert(StoreEntity::MessageEntity, m_insert.lastInsertID());
    }

private:
    static void bind(SqlStatement& statement, const MessageRowValues& values, StoreObjectID thread)
    {
        const auto& placeholders = messagePlaceholders();
        for (int column = 0; column < messageColumnCount; ++column)
            statement.bind(placeholders[column], values[column]);
        statement.bind(QStringLiteral(":toThread"), thread);
    }

    SqlStatement m_insert;
    SqlStatement m_update;
};

std::optional<StoreObjectID> findMessage(const QSqlDatabase& database, const QString& userID, const QString& threadID,
                                         const QString& messageID)
{
    SqlStatement find(database, StoreFetches::message);
    find.bind(QStringLiteral(":userID"), userID)
        .bind(QStringLiteral(":threadID"), threadID)
        .bind(QStringLiteral(":messageID"), messageID)
        .exec();
    if (!find.next())
        return std::nullopt;
    return objectIDOf(find.value(QStringLiteral("objectID")));
}

// Where a read's result holds each mapped attribute.
struct MessageColumns {
    std::array<int, messageColumnCount> index {};

    explicit MessageColumns(const QSqlRecord& record)
    {
        for (int column = 0; column < messageColumnCount; ++column)
            index[column] = columnIndex(record, messageColumnNames[column]);
    }

    QVariant value(const SqlStatement& row, MessageColumn column) const { return row.value(index[column]); }
};

ConversationThreadMessageSender senderFromRow(const std::optional<QString>& sender)
{
    if (sender == QLatin1StringView("user"))
        return ConversationThreadMessageSender::user;
    if (sender == QLatin1StringView("assistant"))
        return ConversationThreadMessageSender::assistant;
    return ConversationThreadMessageSender::system;
}

// Throws ThreadMappingError (no ID, no readable time), DecodingError (content or reasoning that is
// not JSON of its type) or what converting a content part throws.
ConversationThreadMessage readMessageRow(const SqlStatement& row, const MessageColumns& columns,
                                         const QString& requestedThreadID)
{
    ConversationThreadMessage message;

    const std::optional<QString> messageID = StoreCoding::toText(columns.value(row, messageIDColumn));
    if (!messageID)
        throw ThreadMappingError::missingField(QStringLiteral("messageID"));
    message.id = *messageID;

    if (const std::optional<QString> content = StoreCoding::toText(columns.value(row, contentColumn))) {
        const QList<ContentPart> parts = decodeJson<QList<ContentPart>>(content->toUtf8());
        message.content.reserve(parts.size());
        for (const ContentPart& part : parts)
            message.content.append(ConversationThreadContentPart::fromResponse(part));
    }

    if (const std::optional<QString> reasoningText = StoreCoding::toText(columns.value(row, reasoningColumn))) {
        const ReasoningPart reasoning = decodeJson<ReasoningPart>(reasoningText->toUtf8());
        message.reasoning = ConversationThreadReasoning{reasoning.effort, reasoning.summary.text, reasoning.summary.type};
    }

    message.sender = senderFromRow(StoreCoding::toText(columns.value(row, senderColumn)));

    if (const std::optional<QDateTime> createdAt = StoreCoding::toDate(columns.value(row, createdAtColumn))) {
        message.createdAt = *createdAt;
    } else {
        const std::optional<QString> timestamp = StoreCoding::toText(columns.value(row, timestampColumn));
        const std::optional<QDateTime> parsed = parseServerDate(timestamp, false);
        if (!parsed)
            throw ThreadMappingError::invalidDate(QStringLiteral("MessageEntity.createdAt"),
                                                  timestamp.value_or(QString()));
        message.createdAt = *parsed;
    }

    message.threadID = ConversationThreadID(StoreCoding::toText(columns.value(row, threadIDColumn)).value_or(requestedThreadID));
    message.modelID = StoreCoding::toText(columns.value(row, modelColumn));
    message.verbosity = StoreCoding::toText(columns.value(row, verbosityColumn));
    message.type = StoreCoding::toText(columns.value(row, typeColumn));
    message.metadataJSON = StoreCoding::toData(columns.value(row, metadataColumn));
    message.isFavorite = StoreCoding::toBool(columns.value(row, isFavoriteColumn));
    message.isRead = StoreCoding::toBool(columns.value(row, isReadColumn));
    message.favoriteAt = StoreCoding::toDate(columns.value(row, favoriteAtColumn));
    message.readAt = StoreCoding::toDate(columns.value(row, readAtColumn));

    if (message.favoriteAt && message.readAt)
        message.stateUpdatedAt = std::max(*message.favoriteAt, *message.readAt);
    else
        message.stateUpdatedAt = message.favoriteAt ? message.favoriteAt : message.readAt;
    return message;
}

} // namespace

ThreadLocalStore::ThreadLocalStore(PersistenceController& container)
    : m_container(&container)
{
}

PersistenceController& ThreadLocalStore::container() const
{
    // An operation that resumes after the controller is gone (a store torn down while its last
    // write was finishing) ends as cancelled instead of reaching into freed memory.
    if (!m_container)
        throw CancelledError();
    return *m_container;
}

QSqlDatabase ThreadLocalStore::readConnection() const
{
    PersistenceController& store = container();
    if (QThread::currentThread() != store.thread())
        throw StoreError(QStringLiteral("The thread cache is read on the store's own thread only"));
    return store.viewContext();
}

QCoro::Task<QList<ConversationThreadSummary>> ThreadLocalStore::fetchThreadSummaries(QString userID,
                                                                                    platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    SqlStatement rows(readConnection(), StoreFetches::threadSummaries);
    rows.bind(QStringLiteral(":userID"), userID).exec();
    const ThreadColumns columns(rows.query().record());

    QList<ConversationThreadSummary> summaries;
    while (rows.next()) {
        if (const std::optional<ConversationThreadDetails> details = readThreadRow(rows, columns))
            summaries.append(ConversationThreadSummary::fromDetails(*details));
    }
    co_return summaries;
}

QCoro::Task<void> ThreadLocalStore::upsertThreadSummaries(QList<ConversationThreadSummary> summaries, QString userID,
                                                          platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    auto job = [summaries = std::move(summaries), userID = std::move(userID), cancel](QSqlDatabase& database,
                                                                                   StoreChangeSet& changes) {
        throwIfCancelled(cancel);
        ThreadRowWriter threads(database);
        for (const ConversationThreadSummary& summary : summaries)
            threads.upsert(userID, summary, changes);
    };
    co_await container().perform(WriteContext::accountRuntime, std::move(job));
}

QCoro::Task<std::optional<ConversationThreadDetails>> ThreadLocalStore::fetchThreadDetails(
    QString userID, QString threadID, platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    co_return readThread(readConnection(), userID, threadID);
}

QCoro::Task<std::optional<ConversationThreadDetails>> ThreadLocalStore::modifyThreadDetails(
    QString userID, QString threadID, std::function<bool(ConversationThreadDetails&)> change,
    platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    auto job = [userID = std::move(userID), threadID = std::move(threadID), change = std::move(change),
                cancel](QSqlDatabase& database, StoreChangeSet& changes) -> std::optional<ConversationThreadDetails> {
        throwIfCancelled(cancel);
        std::optional<ConversationThreadDetails> details = readThread(database, userID, threadID);
        if (!details || !change(*details))
            return details;
        ThreadRowWriter(database).upsert(userID, ConversationThreadSummary::fromDetails(*details), changes);
        return details;
    };
    co_return co_await container().perform(WriteContext::accountRuntime, std::move(job));
}

QCoro::Task<void> ThreadLocalStore::saveConversation(ConversationThreadDetails details,
                                                     QList<ConversationThreadMessage> messages,
                                                     QSet<QString> preservedMessageIDs, QString userID,
                                                     platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    auto job = [details = std::move(details), messages = std::move(messages),
                preserved = std::move(preservedMessageIDs), userID = std::move(userID),
                cancel](QSqlDatabase& database, StoreChangeSet& changes) {
        throwIfCancelled(cancel);
        ThreadRowWriter threads(database);
        const StoreObjectID thread = threads.upsert(userID, details, changes);

        // The thread's current rows by message ID; with two rows of one ID the later one stands.
        // They are read whole, so that a message the service sends unchanged costs no write.
        std::vector<std::pair<QString, StoredMessageRow>> cached;
        QHash<QString, qsizetype> byMessageID;
        {
            SqlStatement rows(database, StoreFetches::threadMessages);
            rows.bind(QStringLiteral(":userID"), userID).bind(QStringLiteral(":threadID"), details.id.rawValue).exec();
            const MessageColumns columns(rows.query().record());
            const int objectIDColumn = columnIndex(rows.query().record(), QLatin1StringView("objectID"));
            while (rows.next()) {
                const std::optional<QString> messageID = StoreCoding::toText(columns.value(rows, messageIDColumn));
                if (!messageID)
                    continue; // not matched, and never deleted here
                StoredMessageRow row;
                row.objectID = rows.value(objectIDColumn).toLongLong();
                for (int column = 0; column < messageColumnCount; ++column)
                    row.values[column] = rows.value(columns.index[column]);
                byMessageID.insert(*messageID, static_cast<qsizetype>(cached.size()));
                cached.emplace_back(*messageID, std::move(row));
            }
        }

        QSet<QString> seen;
        seen.reserve(messages.size());
        MessageRowWriter writer(database);
        for (const ConversationThreadMessage& message : messages) {
            seen.insert(message.id);
            const auto found = byMessageID.constFind(message.id);
            if (found == byMessageID.cend()) {
                writer.write(message, std::nullopt, thread, changes);
            } else {
                const StoredMessageRow& row = cached[*found].second;
                writer.write(message, row.objectID, thread, changes, &row.values);
            }
        }

        SqlStatement remove(database, "DELETE FROM MessageEntity WHERE objectID = :objectID");
        for (const auto& [messageID, row] : cached) {
            if (seen.contains(messageID) || preserved.contains(messageID))
                continue;
            remove.bind(QStringLiteral(":objectID"), row.objectID).exec();
            if (remove.rowsAffected() > 0)
                changes.recordDelete(StoreEntity::MessageEntity, row.objectID);
        }
    };
    co_await container().perform(WriteContext::accountRuntime, std::move(job));
}

QCoro::Task<ThreadMessagePage> ThreadLocalStore::fetchMessagePage(QString userID, QString threadID,
                                                                  std::optional<ThreadMessageCursor> before, int limit,
                                                                  platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    const int pageSize = std::clamp(limit, 1, maximumPageSize);
    const QSqlDatabase database = readConnection();

    // One row beyond the page tells whether older messages remain, without counting them.
    SqlStatement rows(database, before ? StoreFetches::messagePageBefore : StoreFetches::messagePage);
    rows.bind(QStringLiteral(":userID"), userID)
        .bind(QStringLiteral(":threadID"), threadID)
        .bind(QStringLiteral(":limit"), pageSize + 1);
    if (before) {
        rows.bind(QStringLiteral(":cursorCreatedAt"), StoreCoding::fromDate(before->createdAt))
            .bind(QStringLiteral(":cursorMessageID"), before->messageID);
    }
    rows.exec();
    const MessageColumns columns(rows.query().record());

    ThreadMessagePage page;
    page.messages.reserve(pageSize);
    while (rows.next()) {
        if (page.messages.size() == pageSize) {
            page.hasMore = true;
            break;
        }
        page.messages.append(readMessageRow(rows, columns, threadID));
    }
    rows.finish();

    std::reverse(page.messages.begin(), page.messages.end());
    if (!page.messages.isEmpty())
        page.nextCursor = ThreadMessageCursor{page.messages.constFirst().createdAt, page.messages.constFirst().id};
    co_return page;
}

QCoro::Task<void> ThreadLocalStore::saveMessage(QString userID, ConversationThreadMessage message,
                                                platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    auto job = [message = std::move(message), userID = std::move(userID), cancel](QSqlDatabase& database,
                                                                               StoreChangeSet& changes) {
        throwIfCancelled(cancel);
        const std::optional<StoreObjectID> thread = findThread(database, userID, message.threadID.rawValue);
        if (!thread)
            throw ThreadModuleDomainError::localSnapshotUnavailable();
        const std::optional<StoreObjectID> existing = findMessage(database, userID, message.threadID.rawValue, message.id);
        MessageRowWriter(database).write(message, existing, *thread, changes);
    };
    co_await container().perform(WriteContext::accountRuntime, std::move(job));
}

QCoro::Task<void> ThreadLocalStore::applyMessageStateUpdate(QString userID, ThreadMessageStateUpdate update,
                                                            platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    auto job = [update = std::move(update), userID = std::move(userID), cancel](QSqlDatabase& database,
                                                                             StoreChangeSet& changes) {
        throwIfCancelled(cancel);
        const std::optional<StoreObjectID> message =
            findMessage(database, userID, update.threadID.rawValue, update.messageID);
        if (!message)
            throw ThreadModuleDomainError::localSnapshotUnavailable();

        bool changed = false;
        // A given flag brings its time with it: an absent time clears the stored one.
        if (update.isRead) {
            SqlStatement read(database, "UPDATE MessageEntity SET isRead = :isRead, readAt = :readAt "
                                        "WHERE objectID = :objectID AND NOT (isRead IS :isRead AND readAt IS :readAt)");
            read.bind(QStringLiteral(":isRead"), StoreCoding::fromBool(*update.isRead))
                .bind(QStringLiteral(":readAt"), StoreCoding::fromDate(update.readAt))
                .bind(QStringLiteral(":objectID"), *message)
                .exec();
            changed = read.rowsAffected() > 0 || changed;
        }
        if (update.isFavorite) {
            SqlStatement favorite(database,
                                  "UPDATE MessageEntity SET isFavorite = :isFavorite, favoriteAt = :favoriteAt "
                                  "WHERE objectID = :objectID AND NOT (isFavorite IS :isFavorite "
                                  "AND favoriteAt IS :favoriteAt)");
            favorite.bind(QStringLiteral(":isFavorite"), StoreCoding::fromBool(*update.isFavorite))
                .bind(QStringLiteral(":favoriteAt"), StoreCoding::fromDate(update.favoriteAt))
                .bind(QStringLiteral(":objectID"), *message)
                .exec();
            changed = favorite.rowsAffected() > 0 || changed;
        }
        if (changed)
            changes.recordUpdate(StoreEntity::MessageEntity, *message);
    };
    co_await container().perform(WriteContext::accountRuntime, std::move(job));
}

QCoro::Task<void> ThreadLocalStore::hideThread(QString userID, QString threadID, platform::CancellationToken cancel)
{
    throwIfCancelled(cancel);
    auto job = [userID = std::move(userID), threadID = std::move(threadID), cancel](QSqlDatabase& database,
                                                                                 StoreChangeSet& changes) {
        throwIfCancelled(cancel);
        const std::optional<StoreObjectID> thread = findThread(database, userID, threadID);
        if (!thread)
            return;
        SqlStatement hide(database, "UPDATE ThreadEntity SET isVisible = 0 WHERE objectID = :objectID AND isVisible <> 0");
        hide.bind(QStringLiteral(":objectID"), *thread).exec();
        if (hide.rowsAffected() > 0)
            changes.recordUpdate(StoreEntity::ThreadEntity, *thread);
    };
    co_await container().perform(WriteContext::accountRuntime, std::move(job));
}

} // namespace velmor
