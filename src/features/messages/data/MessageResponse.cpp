#include "features/messages/data/MessageResponse.h"

#include "features/messages/data/LossyDecodableArray.h"
#include "features/messages/data/WireValue.h"

namespace velmor {

std::optional<MessageResponse> MessageResponse::decode(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    return fromJson(json.toObject());
}

MessageResponse MessageResponse::fromJson(const QJsonObject& json)
{
    using namespace wire;
    MessageResponse message;
    message.messageID = text(json, QLatin1StringView("message_id"));
    message.threadID = text(json, QLatin1StringView("thread_id"));
    if (auto sender = text(json, QLatin1StringView("sender")))
        message.sender = std::move(*sender);
    message.model = text(json, QLatin1StringView("model"));
    message.providerName = text(json, QLatin1StringView("provider_name"));
    if (auto content = LossyDecodableArray<ContentPartResponse>::decode(json.value(QLatin1StringView("content")),
                                                                          &ContentPartResponse::decode))
        message.content = std::move(content->elements);
    message.reasoning = strictRecord<ReasoningPartResponse>(json, QLatin1StringView("reasoning"));
    message.verbosity = text(json, QLatin1StringView("verbosity"));
    message.itemID = text(json, QLatin1StringView("item_id"));
    message.type = text(json, QLatin1StringView("type"));
    message.timestamp = text(json, QLatin1StringView("timestamp"));
    const QJsonValue metadata = json.value(QLatin1StringView("metadata"));
    if (metadata.isObject())
        message.metadata = AnyCodable::objectFromJson(metadata.toObject());
    message.isRead = boolean(json, QLatin1StringView("is_read"));
    message.readAt = text(json, QLatin1StringView("read_at"));
    message.isFavorite = boolean(json, QLatin1StringView("is_favorite"));
    message.favoriteAt = text(json, QLatin1StringView("favorite_at"));
    message.stateUpdatedAt = text(json, QLatin1StringView("state_updated_at"));
    return message;
}

} // namespace velmor
