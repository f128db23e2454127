#pragma once

// The model module's object graph: one of each store, repository and use case, and the one
// synchronisation coordinator. Nothing in it changes after construction.

#include "features/models/domain/ModelUseCases.h"
#include "features/models/presentation/ModelSynchronizationCoordinator.h"

#include <memory>

namespace velmor {

class APIAsyncClient;
class PersistenceController;

class ModelModuleRuntime {
public:
    // The stores read through `store`'s view context; only the synchronisation repository writes.
    ModelModuleRuntime(std::shared_ptr<APIAsyncClient> apiClient, PersistenceController& store,
                       ModelSynchronizationCoordinator::UserIDProvider userIDProvider);
    ModelModuleRuntime(const ModelModuleRuntime&) = delete;
    ModelModuleRuntime& operator=(const ModelModuleRuntime&) = delete;

    const ModelUseCases& useCases() const { return m_useCases; }
    const ModelManagementUseCases& managementUseCases() const { return m_managementUseCases; }
    ModelSynchronizationCoordinator& synchronizationCoordinator() const { return *m_synchronizationCoordinator; }

private:
    ModelUseCases m_useCases;
    ModelManagementUseCases m_managementUseCases;
    std::unique_ptr<ModelSynchronizationCoordinator> m_synchronizationCoordinator;
};

} // namespace velmor
