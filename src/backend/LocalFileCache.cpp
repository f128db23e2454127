#include "backend/LocalFileCache.h"

#include "platform/AppFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace velmor {

namespace {

QString stripReserved(QString text)
{
    static const QString reserved = QStringLiteral("/\\:?%*|\"<>");
    text.removeIf([](QChar c) { return reserved.contains(c) || c.unicode() == 0; });
    return text;
}

// File systems refuse names over 255 bytes; a long name keeps its start and a digest of the whole,
// so that distinct keys still give distinct files.
QString bounded(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    QString head = text.left(maxBytes);
    while (!head.isEmpty() && head.toUtf8().size() > maxBytes - 17)
        head.chop(1);
    return head + QLatin1Char('-') + digest;
}

} // namespace

LocalFileCache::LocalFileCache(const QString& folderName, std::optional<QString> baseFolder)
{
    QString base = baseFolder.value_or(platform::AppFolders::caches());
    if (base.isEmpty())
        base = platform::AppFolders::temporary();
    const QString directory = QDir(base).filePath(folderName);
    QDir().mkpath(directory);
    m_directoryURL = QUrl::fromLocalFile(directory);
}

LocalFileCache& LocalFileCache::shared()
{
    static LocalFileCache instance(QStringLiteral("voice-audio"));
    return instance;
}

LocalFileCache::SanitizedName LocalFileCache::sanitizedFileName(const std::optional<QString>& key)
{
    if (!key || key->isEmpty())
        return {};
    const QString cleaned = stripReserved(key->trimmed());
    const qsizetype dot = cleaned.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == cleaned.size() - 1)
        return {cleaned, std::nullopt};
    return {cleaned.left(dot), cleaned.mid(dot + 1)};
}

QUrl LocalFileCache::fileInDirectory(const QString& name, const QString& extension) const
{
    const QString fileName = bounded(name, 200) + QLatin1Char('.') + bounded(stripReserved(extension), 40);
    return QUrl::fromLocalFile(QDir(m_directoryURL.toLocalFile()).filePath(fileName));
}

QUrl LocalFileCache::fileURL(const QString& key, const QString& defaultExtension) const
{
    const SanitizedName sanitized = sanitizedFileName(key);
    const QString name = sanitized.name.isEmpty() ? QStringLiteral("voice") : sanitized.name;
    return fileInDirectory(name, sanitized.extension.value_or(defaultExtension));
}

QUrl LocalFileCache::makeUniqueFileURL(const std::optional<QString>& key, const std::optional<QString>& extension) const
{
    const SanitizedName sanitized = sanitizedFileName(key);
    const QString name = sanitized.name.isEmpty() ? QStringLiteral("voice") : sanitized.name;
    const QString chosenExtension = extension.value_or(sanitized.extension.value_or(QStringLiteral("tmp")));
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return fileInDirectory(bounded(name, 150) + QLatin1Char('-') + uuid, chosenExtension);
}

std::optional<qint64> LocalFileCache::fileSize(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const QFileInfo info(fileURL.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

} // namespace velmor
