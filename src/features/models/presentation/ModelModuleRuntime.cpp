#include "features/models/presentation/ModelModuleRuntime.h"

#include "backend/APIAsyncClient.h"
#include "features/models/data/CoreDataModelCatalogRepository.h"
#include "features/models/data/CoreDataModelConfigurationRepository.h"
#include "features/models/data/CoreDataModelEnablementRepository.h"
#include "features/models/data/CoreDataModelSelectionPreferencesRepository.h"
#include "features/models/data/CoreDataModelSyncStatusRepository.h"
#include "features/models/data/ModelManagementAPI.h"
#include "features/models/data/ModelManagementRepository.h"
#include "features/models/data/ModelSelectionRepository.h"
#include "features/models/data/ModelSyncAPI.h"
#include "features/models/data/ModelSynchronizationRepository.h"
#include "store/PersistenceController.h"

namespace velmor {

ModelModuleRuntime::ModelModuleRuntime(std::shared_ptr<APIAsyncClient> apiClient, PersistenceController& store,
                                       ModelSynchronizationCoordinator::UserIDProvider userIDProvider)
{
    auto catalog = std::make_shared<CoreDataModelCatalogRepository>(store);
    auto enablements = std::make_shared<CoreDataModelEnablementRepository>(store);
    auto configurations = std::make_shared<CoreDataModelConfigurationRepository>(store);
    auto preferences = std::make_shared<CoreDataModelSelectionPreferencesRepository>(store);
    auto syncStatus = std::make_shared<CoreDataModelSyncStatusRepository>(store);
    auto selection = std::make_shared<ModelSelectionRepository>(catalog, enablements, configurations, preferences,
                                                                syncStatus, ModelSyncFreshnessPolicy::standard());
    auto syncAPI = std::make_shared<ModelSyncAPI>(apiClient);
    auto synchronization = std::make_shared<ModelSynchronizationRepository>(syncAPI, store);
    m_useCases = ModelUseCases::make(catalog, enablements, configurations, preferences, selection, synchronization);

    auto managementAPI = std::make_shared<ModelManagementAPI>(apiClient);
    auto management = std::make_shared<ModelManagementRepository>(managementAPI, catalog, enablements,
                                                                  configurations, synchronization);
    m_managementUseCases = ModelManagementUseCases::make(management);

    m_synchronizationCoordinator = std::make_unique<ModelSynchronizationCoordinator>(
        m_useCases.synchronization.synchronize, m_useCases.selection.snapshot, std::move(userIDProvider));
}

} // namespace velmor
