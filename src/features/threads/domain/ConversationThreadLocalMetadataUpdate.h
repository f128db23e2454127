#pragma once

#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ConversationThreadKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// A change to a thread's record in the local cache only.
struct ConversationThreadLocalMetadataUpdate {
    ConversationThreadID threadID;
    std::optional<QString> name;                 // none keeps the name
    std::optional<ConversationThreadKind> kind;  // none keeps the kind
    std::optional<QString> projectID;            // applied only with updatesProjectID; none then removes it
    bool updatesProjectID = false;
    std::optional<QString> status;               // none keeps the status
    std::optional<bool> isRealtimeActive;        // none keeps the flag
    std::optional<QDateTime> updatedAt;          // none keeps the time

    // `details` with every given field replaced, and the project only when updatesProjectID.
    void applyTo(ConversationThreadDetails& details) const
    {
        if (name)
            details.name = *name;
        if (kind)
            details.kind = *kind;
        if (updatesProjectID)
            details.projectID = projectID;
        if (status)
            details.status = status;
        if (isRealtimeActive)
            details.isRealtimeActive = *isRealtimeActive;
        if (updatedAt)
            details.updatedAt = updatedAt;
    }

    bool operator==(const ConversationThreadLocalMetadataUpdate&) const = default;
};

} // namespace velmor
