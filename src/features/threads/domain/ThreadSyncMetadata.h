#pragma once

#include "features/threads/domain/ConversationThreadID.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace velmor {

// What the local cache knows about one thread's synchronisation with the service. A thread with
// nothing recorded reads as `ThreadSyncMetadata::empty(id)`.
struct ThreadSyncMetadata {
    ConversationThreadID threadID;
    std::optional<QDateTime> remoteUpdatedAt;         // the service's last change time, as last seen
    std::optional<QDateTime> snapshotRemoteUpdatedAt; // the change time the cached snapshot reflects
    bool hasCompleteSnapshot = false;
    bool hasPendingLocalChanges = false; // exactly when pendingMessageIDs is not empty
    std::optional<QDateTime> lastSyncedAt;
    QSet<QString> pendingMessageIDs; // saved locally, not yet marked synchronised

    static ThreadSyncMetadata empty(ConversationThreadID threadID)
    {
        ThreadSyncMetadata metadata;
        metadata.threadID = std::move(threadID);
        return metadata;
    }

    // The cached conversation is complete and not older than the service's copy: both change
    // times are known and the snapshot's is not earlier. An unknown time never counts as current.
    bool isSnapshotCurrent() const;

    bool operator==(const ThreadSyncMetadata&) const = default;
};

} // namespace velmor
