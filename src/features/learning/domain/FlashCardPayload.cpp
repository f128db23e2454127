#include "features/learning/domain/FlashCardPayload.h"

#include "backend/JSONDecoding.h"

#include <QHashFunctions>

namespace velmor {

FlashCardItem FlashCardItem::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    FlashCardItem item;
    item.front = d.requiredString("front");
    item.back = d.requiredString("back");
    item.hint = d.optionalString("hint");
    return item;
}

QJsonObject FlashCardItem::toJson() const
{
    return JsonWriter().set("front", front).set("back", back).set("hint", hint).object();
}

FlashCardPayload FlashCardPayload::fromJson(const QJsonObject& json)
{
    return {JsonDecoder(json).requiredArray<FlashCardItem>("cards")};
}

QJsonObject FlashCardPayload::toJson() const
{
    return JsonWriter().set("cards", cards).object();
}

size_t qHash(const FlashCardItem& item, size_t seed)
{
    return qHashMulti(seed, item.front, item.back, item.hint.has_value(), item.hint.value_or(QString()));
}

size_t qHash(const FlashCardPayload& payload, size_t seed)
{
    return qHashRange(payload.cards.begin(), payload.cards.end(), seed);
}

} // namespace velmor
