#pragma once

#include "features/models/domain/ModelClock.h"
#include "features/models/domain/ModelRepositoryProtocols.h"

namespace velmor {

class PersistenceController;

// The freshness of the user's local catalogue, from its bookkeeping row.
class CoreDataModelSyncStatusRepository : public ModelSyncStatusRepositoryProtocol {
public:
    explicit CoreDataModelSyncStatusRepository(PersistenceController& store, ModelClock clock = systemModelClock())
        : m_store(store), m_clock(std::move(clock))
    {
    }

    // The empty (stale) status when the user has no row; otherwise stale when the last success
    // is missing or lies more than `maximumSnapshotAge` seconds back.
    ModelSyncStatus loadSyncStatus(const QString& userID, double maximumSnapshotAge) const override;

private:
    PersistenceController& m_store;
    ModelClock m_clock;
};

} // namespace velmor
