#include "features/messages/data/FlashCardResponse.h"

#include "features/messages/data/LossyDecodableArray.h"
#include "features/messages/data/WireValue.h"

#include <QJsonObject>

namespace velmor {

FlashCardResponse::Card FlashCardResponse::Card::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return {};
    const QJsonObject object = json.toObject();
    return {wire::text(object, QLatin1StringView("front")), wire::text(object, QLatin1StringView("back")),
            wire::text(object, QLatin1StringView("hint"))};
}

std::optional<FlashCardResponse> FlashCardResponse::decode(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    auto cards = LossyDecodableArray<Card>::decode(json.toObject().value(QLatin1StringView("cards")),
                                                   [](const QJsonValue& v) { return std::optional<Card>(Card::fromJson(v)); });
    FlashCardResponse response;
    if (cards)
        response.cards = std::move(cards->elements);
    return response;
}

} // namespace velmor
