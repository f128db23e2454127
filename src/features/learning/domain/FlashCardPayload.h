#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// One flash card: the prompt side, the answer side and an optional hint.
struct FlashCardItem {
    QString front;
    QString back;
    std::optional<QString> hint;

    // Strict: "front" and "back" must be strings, "hint" a string or missing/null. Nothing is
    // trimmed. Throws DecodingError.
    static FlashCardItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const FlashCardItem&) const = default;
};

// A flash-card set, cards in study order.
struct FlashCardPayload {
    QList<FlashCardItem> cards;

    // Strict: "cards" is required (may be empty) and one bad card fails the set. Throws DecodingError.
    static FlashCardPayload fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const FlashCardPayload&) const = default;
};

size_t qHash(const FlashCardItem& item, size_t seed = 0);
size_t qHash(const FlashCardPayload& payload, size_t seed = 0);

} // namespace velmor
