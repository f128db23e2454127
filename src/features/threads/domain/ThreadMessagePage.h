#pragma once

#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ThreadMessageCursor.h"

#include <QList>

#include <optional>

namespace velmor {

// One page of a thread's messages, oldest first. `nextCursor` is the oldest message's position
// whenever the page holds one (even without older messages); `hasMore` says whether older ones
// exist.
struct ThreadMessagePage {
    QList<ConversationThreadMessage> messages;
    std::optional<ThreadMessageCursor> nextCursor;
    bool hasMore = false;

    bool operator==(const ThreadMessagePage&) const = default;
};

} // namespace velmor
