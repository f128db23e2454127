#pragma once

#include "features/models/domain/ModelRepositoryProtocols.h"

#include <memory>

namespace velmor {

// Builds a user's selection snapshot from the local stores: every catalogue model with its
// availability, every configuration and recent choice resolved against the catalogue, and the
// freshness of the catalogue. Reads only; keeps no cache.
class ModelSelectionRepository : public ModelSelectionRepositoryProtocol {
public:
    ModelSelectionRepository(std::shared_ptr<ModelCatalogLocalRepositoryProtocol> catalogRepository,
                             std::shared_ptr<ModelEnablementLocalRepositoryProtocol> enablementRepository,
                             std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> configurationRepository,
                             std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> preferencesRepository,
                             std::shared_ptr<ModelSyncStatusRepositoryProtocol> syncStatusRepository,
                             ModelSyncFreshnessPolicy freshnessPolicy = ModelSyncFreshnessPolicy::standard());

    // Throws the first store error unchanged; no partial snapshot.
    ModelSelectionSnapshot loadSnapshot(const QString& userID) const override;

    const ModelSyncFreshnessPolicy& freshnessPolicy() const { return m_freshnessPolicy; }

private:
    std::shared_ptr<ModelCatalogLocalRepositoryProtocol> m_catalogRepository;
    std::shared_ptr<ModelEnablementLocalRepositoryProtocol> m_enablementRepository;
    std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> m_configurationRepository;
    std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> m_preferencesRepository;
    std::shared_ptr<ModelSyncStatusRepositoryProtocol> m_syncStatusRepository;
    ModelSyncFreshnessPolicy m_freshnessPolicy;
};

} // namespace velmor
