#pragma once

#include "features/models/domain/ModelRepositoryProtocols.h"

namespace velmor {

class PersistenceController;

// The user's saved configurations, read from the store's view context.
class CoreDataModelConfigurationRepository : public ModelConfigurationLocalRepositoryProtocol {
public:
    explicit CoreDataModelConfigurationRepository(PersistenceController& store) : m_store(store) {}

    // Rows without one of their identity attributes are left out.
    QList<ModelConfig> listConfigurations(const QString& userID) const override;

private:
    PersistenceController& m_store;
};

} // namespace velmor
