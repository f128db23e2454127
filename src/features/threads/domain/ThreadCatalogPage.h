#pragma once

#include "features/threads/domain/ConversationThreadSummary.h"
#include "features/threads/domain/ThreadCatalogCursor.h"

#include <QList>

#include <optional>

namespace velmor {

// One page of the thread catalogue as the service listed it, newest change first.
struct ThreadCatalogPage {
    QList<ConversationThreadSummary> threads;
    std::optional<ThreadCatalogCursor> nextCursor; // absent on the last page
    bool hasMore = false;

    bool operator==(const ThreadCatalogPage&) const = default;
};

} // namespace velmor
