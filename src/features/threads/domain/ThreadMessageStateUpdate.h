#pragma once

#include "features/threads/domain/ConversationThreadID.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// A change of one message's per-user state. An absent flag leaves that state alone; a given flag
// takes its time with it (an absent time clears the stored one).
struct ThreadMessageStateUpdate {
    ConversationThreadID threadID;
    QString messageID;
    std::optional<bool> isRead;
    std::optional<bool> isFavorite;
    std::optional<QDateTime> readAt;
    std::optional<QDateTime> favoriteAt;

    bool operator==(const ThreadMessageStateUpdate&) const = default;
};

} // namespace velmor
