#pragma once

#include "features/models/data/ModelSyncAPI.h"
#include "features/models/domain/ModelClock.h"
#include "features/models/domain/ModelRepositoryProtocols.h"

#include <memory>

namespace velmor {

class PersistenceController;

// Brings one user's catalogue, configurations and enablements in the local store up to the
// service's snapshot. Every read and write goes through the model write context; the attempt
// and the apply are one transaction each, so a failed apply leaves nothing half written.
class ModelSynchronizationRepository : public ModelSynchronizationRepositoryProtocol {
public:
    ModelSynchronizationRepository(std::shared_ptr<ModelSyncAPI> api, PersistenceController& store,
                                   ModelClock clock = systemModelClock());

    QCoro::Task<ModelSyncSnapshot> synchronize(QString userID) override;

    // Throws ModelSynchronizationError::invalidSnapshot with the reason of the first failed check.
    static void validate(const ModelSyncSnapshot& snapshot, const QString& userID);

    // Records the attempt time in the user's bookkeeping row.
    QCoro::Task<> recordAttempt(QString userID);
    // Writes a validated snapshot for the user in one transaction.
    QCoro::Task<> apply(ModelSyncSnapshot snapshot, QString userID);

private:
    std::shared_ptr<ModelSyncAPI> m_api;
    PersistenceController& m_store;
    ModelClock m_clock;
};

} // namespace velmor
