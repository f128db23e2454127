#pragma once

#include "features/threads/domain/ConversationThreadID.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// The service's per-user read and favourite state of one message, as it answers a change of it.
struct ConversationThreadMessageUserState {
    QString userID;
    ConversationThreadID threadID;
    QString messageID;
    bool isRead = false;
    std::optional<QDateTime> readAt;
    bool isFavorite = false;
    std::optional<QDateTime> favoriteAt;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const ConversationThreadMessageUserState&) const = default;
};

} // namespace velmor
