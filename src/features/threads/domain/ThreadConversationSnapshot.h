#pragma once

#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ThreadMessagePage.h"

namespace velmor {

// A thread as a chat opens it: its full record and its newest page of messages.
struct ThreadConversationSnapshot {
    ConversationThreadDetails details;
    ThreadMessagePage messages;

    bool operator==(const ThreadConversationSnapshot&) const = default;
};

} // namespace velmor
