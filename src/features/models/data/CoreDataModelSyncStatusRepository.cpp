#include "features/models/data/CoreDataModelSyncStatusRepository.h"

#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/data/ModelStoreEntities.h"
#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

namespace velmor {

ModelSyncStatus CoreDataModelSyncStatusRepository::loadSyncStatus(const QString& userID, double maximumSnapshotAge) const
{
    const QString user = modelLocalStore::normalizedUserID(userID);
    SqlStatement fetch(m_store.viewContext(), StoreFetches::syncMetadata);
    fetch.bind(QStringLiteral(":userID"), user).bind(QStringLiteral(":scope"), modelLocalStore::snapshotScope()).exec();
    if (!fetch.next())
        return ModelSyncStatus::empty();
    const ModelSyncMetadataEntity row = ModelSyncMetadataEntity::read(fetch);
    ModelSyncStatus status;
    status.revision = row.revision;
    status.lastSuccessfulSyncAt = row.lastSuccessfulSyncAt;
    status.lastAttemptAt = row.lastAttemptAt;
    status.serverTimeAtLastSync = row.serverTimeAtLastSync;
    status.isStale = ModelSyncStatus::isStaleAt(row.lastSuccessfulSyncAt, maximumSnapshotAge, m_clock());
    return status;
}

} // namespace velmor
