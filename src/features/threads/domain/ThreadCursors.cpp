#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ThreadCatalogCursor.h"
#include "features/threads/domain/ThreadFavoriteCursor.h"
#include "features/threads/domain/ThreadMessageCursor.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

namespace velmor {

ConversationThreadID ConversationThreadID::fromJson(const QJsonValue& json)
{
    return ConversationThreadID(readJson<QString>(json));
}

ThreadCatalogCursor ThreadCatalogCursor::fromJson(const QJsonValue& json)
{
    return ThreadCatalogCursor(readJson<QString>(json));
}

ThreadFavoriteCursor ThreadFavoriteCursor::fromJson(const QJsonValue& json)
{
    return ThreadFavoriteCursor(readJson<QString>(json));
}

ThreadMessageCursor ThreadMessageCursor::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ThreadMessageCursor cursor;
    const QString createdAt = d.requiredString("createdAt");
    const auto date = parseServerDate(createdAt, false);
    if (!date) {
        DecodingError error = DecodingError::dataCorrupted(QStringLiteral("Expected an ISO 8601 date with a zone."));
        error.prependKey("createdAt");
        throw error;
    }
    cursor.createdAt = *date;
    cursor.messageID = d.requiredString("messageID");
    return cursor;
}

QJsonObject ThreadMessageCursor::toJson() const
{
    return QJsonObject{
        {QStringLiteral("createdAt"), formatServerDate(createdAt)},
        {QStringLiteral("messageID"), messageID},
    };
}

size_t qHash(const ThreadMessageCursor& cursor, size_t seed)
{
    return qHashMulti(seed, cursor.createdAt.toMSecsSinceEpoch(), cursor.messageID);
}

} // namespace velmor
