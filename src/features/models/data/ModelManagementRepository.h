#pragma once

#include "features/models/data/ModelManagementAPI.h"
#include "features/models/domain/ModelRepositoryProtocols.h"

#include <memory>

namespace velmor {

// Changes the signed-in user's model set: checks each change against the local store, sends it,
// and then brings the local model state up to date with one full synchronisation. The
// service's reply to a change is never written into the store.
class ModelManagementRepository : public ModelManagementRepositoryProtocol {
public:
    ModelManagementRepository(std::shared_ptr<ModelManagementAPI> api,
                              std::shared_ptr<ModelCatalogLocalRepositoryProtocol> catalogRepository,
                              std::shared_ptr<ModelEnablementLocalRepositoryProtocol> enablementRepository,
                              std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> configurationRepository,
                              std::shared_ptr<ModelSynchronizationRepositoryProtocol> synchronizationRepository);

    // Sends nothing when the newest record of the model already says so (a model without a
    // record counts as enabled); a record without its own ID is replaced by a new one.
    QCoro::Task<> setModelEnabled(QString userID, QString modelID, bool isEnabled) override;
    QCoro::Task<> createConfiguration(QString userID, ModelConfigCreateRequest request) override;
    QCoro::Task<> updateConfiguration(QString userID, QString configID, ModelConfigUpdateRequest request) override;
    // Sent whether or not the store knows the configuration.
    QCoro::Task<> deleteConfiguration(QString userID, QString configID) override;

    // A change the service accepted (2xx) counts as made even when its reply does not read as the
    // record: the synchronisation that follows brings the store up to the service's state.

private:
    QString checkedUserID(const QString& userID) const;
    // ModelManagementError::unavailableModel unless the catalogue has the model and marks it active.
    void checkModel(const QString& userID, const QString& modelID) const;
    bool isActiveInCatalog(const QString& userID, const QString& modelID) const;
    QCoro::Task<> refresh(QString userID);

    std::shared_ptr<ModelManagementAPI> m_api;
    std::shared_ptr<ModelCatalogLocalRepositoryProtocol> m_catalogRepository;
    std::shared_ptr<ModelEnablementLocalRepositoryProtocol> m_enablementRepository;
    std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> m_configurationRepository;
    std::shared_ptr<ModelSynchronizationRepositoryProtocol> m_synchronizationRepository;
};

} // namespace velmor
