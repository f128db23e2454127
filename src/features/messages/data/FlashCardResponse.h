#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// The flash-card payload of a chat content part ("flash_card"). Lenient: once it is a JSON
// object it always decodes, and so does every card in it.
struct FlashCardResponse {
    struct Card {
        std::optional<QString> front;
        std::optional<QString> back;
        std::optional<QString> hint;

        // Never fails: a value that is not an object is a card with nothing on it.
        static Card fromJson(const QJsonValue& json);
    };

    QList<Card> cards;

    // Nothing when the value is not a JSON object.
    static std::optional<FlashCardResponse> decode(const QJsonValue& json);
};

} // namespace velmor
