#include "features/threads/data/ThreadShareLinkCache.h"

#include "backend/JSONDecoding.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>

namespace velmor {

ThreadShareLinkCache::ThreadShareLinkCache(platform::UserDefaults& defaults)
    : m_defaults(&defaults)
{
}

std::optional<QString> ThreadShareLinkCache::shareLinkDefaultsKey(const QString& threadID, const QString& userID)
{
    // QString::trimmed takes off white space and line breaks alike.
    const QString thread = threadID.trimmed();
    const QString user = userID.trimmed();
    if (thread.isEmpty() || user.isEmpty())
        return std::nullopt;
    return QStringLiteral("sharelink.") + user + QLatin1Char('.') + thread;
}

void ThreadShareLinkCache::storeCachedShareLink(const std::optional<ShareLink>& link, const QString& threadID,
                                                const QString& userID) const
{
    if (!link)
        return;
    const std::optional<QString> key = shareLinkDefaultsKey(threadID, userID);
    if (!key)
        return;
    m_defaults->setData(*key, QJsonDocument(link->toJson()).toJson(QJsonDocument::Compact));
}

std::optional<ShareLink> ThreadShareLinkCache::loadCachedShareLink(const QString& threadID, const QString& userID) const
{
    const std::optional<QString> key = shareLinkDefaultsKey(threadID, userID);
    if (!key)
        return std::nullopt;
    const std::optional<QByteArray> bytes = m_defaults->data(*key);
    if (!bytes)
        return std::nullopt;
    try {
        return ShareLink::fromJson(JsonDecoder::fromValue(parseJsonText(*bytes)).object());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace velmor
