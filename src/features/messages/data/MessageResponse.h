#pragma once

#include "backend/AnyCodable.h"
#include "features/messages/data/ContentPartResponse.h"
#include "features/messages/data/ReasoningPartResponse.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// One chat message as the service sends it (thread records, favourites, the socket's
// "new_assistant_message"). Decoding is tolerant: once the value is an object no member can
// fail the message. A member that is missing, null or of the wrong kind takes its default, a
// content element that is not an object is dropped, and strict inner records only empty the
// member that holds them.
struct MessageResponse {
    std::optional<QString> messageID; // "message_id"; a holder may set it afterwards
    std::optional<QString> threadID;  // "thread_id"; a holder may set it afterwards
    QString sender = QStringLiteral("assistant");
    std::optional<QString> model;
    std::optional<QString> providerName;
    QList<ContentPartResponse> content;
    std::optional<ReasoningPartResponse> reasoning;
    std::optional<QString> verbosity;
    std::optional<QString> itemID;
    std::optional<QString> type;
    std::optional<QString> timestamp;
    std::optional<AnyCodable::Object> metadata;
    std::optional<bool> isRead;
    std::optional<QString> readAt;
    std::optional<bool> isFavorite;
    std::optional<QString> favoriteAt;
    std::optional<QString> stateUpdatedAt;

    // Nothing when the value is not a JSON object.
    static std::optional<MessageResponse> decode(const QJsonValue& json);
    static MessageResponse fromJson(const QJsonObject& json);
};

} // namespace velmor
