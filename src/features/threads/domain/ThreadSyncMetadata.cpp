#include "features/threads/domain/ThreadSyncMetadata.h"

namespace velmor {

bool ThreadSyncMetadata::isSnapshotCurrent() const
{
    return hasCompleteSnapshot && remoteUpdatedAt && snapshotRemoteUpdatedAt
        && *snapshotRemoteUpdatedAt >= *remoteUpdatedAt;
}

} // namespace velmor
