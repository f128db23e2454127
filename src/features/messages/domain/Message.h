#pragma once

#include "backend/AnyCodable.h"
#include "features/messages/domain/ContentPart.h"
#include "features/messages/domain/MessageSender.h"
#include "features/messages/domain/ReasoningPart.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// One chat message as the chat, its threads and its views hold it. It has no JSON form of its
// own; its parts and reasoning do.
struct Message {
    QString id; // identity in lists and look-ups
    std::optional<QString> messageID;
    std::optional<QString> threadID;
    MessageSender sender = MessageSender::user;
    std::optional<QString> model;
    QList<ContentPart> content;
    std::optional<ReasoningPart> reasoning;
    std::optional<QString> verbosity;
    std::optional<QString> type;
    std::optional<QString> timestamp; // the service's text as received
    std::optional<QDateTime> createdAt;
    std::optional<AnyCodable::Object> metadata;
    bool isFavorite = false;
    bool isRead = false;
    std::optional<QDateTime> favoriteAt;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> stateUpdatedAt;

    // Field by field, dates as instants, and metadata last, through its sorted-key JSON text: an
    // absent map equals only an absent map (an empty map is not absent).
    bool operator==(const Message& other) const;

    // The text parts of an assistant reply (a non-blank wrapper trimmed, else the text as it
    // is), blank ones dropped, joined with line feeds; empty for other senders.
    QString assistantPlainText() const;
    // As the reply reads on screen: per text part the trimmed wrapper or text, without search
    // directives, trailing action lines and image-group blocks; empty for other senders.
    QString assistantBodyText() const;
};

// One user's read and favourite state of one message.
struct MessageUserState {
    QString userID;
    QString threadID;
    QString messageID;
    bool isRead = false;
    std::optional<QDateTime> readAt;
    bool isFavorite = false;
    std::optional<QDateTime> favoriteAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const MessageUserState&) const = default;
};

} // namespace velmor
