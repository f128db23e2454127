#include "features/threads/data/ShareLink.h"

#include "backend/JSONDecoding.h"

namespace velmor {

QJsonObject ShareLink::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("shareID"), shareID);
    json.insert(QStringLiteral("shareToken"), shareToken);
    if (expiresAt)
        json.insert(QStringLiteral("expiresAt"), *expiresAt);
    if (shareURL)
        json.insert(QStringLiteral("shareURL"), *shareURL);
    return json;
}

ShareLink ShareLink::fromJson(const QJsonObject& json)
{
    const JsonDecoder decoder(json);
    ShareLink link;
    link.shareID = decoder.requiredString("shareID");
    link.shareToken = decoder.requiredString("shareToken");
    link.expiresAt = decoder.optionalString("expiresAt");
    link.shareURL = decoder.optionalString("shareURL");
    return link;
}

} // namespace velmor
