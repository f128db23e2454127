#pragma once

#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ThreadFavoriteCursor.h"

#include <QList>

#include <optional>

namespace velmor {

// One page of favourite messages, in the service's order.
struct ThreadFavoriteMessagesPage {
    QList<ConversationThreadMessage> messages;
    qint64 limit = 0; // the page size the service applied
    std::optional<ThreadFavoriteCursor> nextCursor; // absent on the last page
    bool hasMore = false;

    bool operator==(const ThreadFavoriteMessagesPage&) const = default;
};

} // namespace velmor
