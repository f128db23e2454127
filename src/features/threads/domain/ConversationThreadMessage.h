#pragma once

#include "features/threads/domain/ConversationThreadContentPart.h"
#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ConversationThreadMessageSender.h"
#include "features/threads/domain/ConversationThreadReasoning.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// One stored message of the thread module; identified by `id`. No JSON form of its own.
struct ConversationThreadMessage {
    QString id;
    ConversationThreadID threadID;
    ConversationThreadMessageSender sender = ConversationThreadMessageSender::user;
    std::optional<QString> modelID;
    QList<ConversationThreadContentPart> content; // in display order
    std::optional<ConversationThreadReasoning> reasoning;
    std::optional<QString> verbosity;
    std::optional<QString> type; // the service's type tag, as sent
    QDateTime createdAt;         // always present
    std::optional<QByteArray> metadataJSON; // the metadata object as UTF-8 JSON text
    bool isFavorite = false;
    bool isRead = false;
    std::optional<QDateTime> favoriteAt;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> stateUpdatedAt; // when the read or favourite state last changed on the service

    // Every field; content parts in order.
    bool operator==(const ConversationThreadMessage&) const = default;
};

} // namespace velmor
