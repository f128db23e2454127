#pragma once

#include "features/models/domain/ModelRepositoryProtocols.h"

namespace velmor {

class PersistenceController;

// The user's catalogue models, read from the store's view context.
class CoreDataModelCatalogRepository : public ModelCatalogLocalRepositoryProtocol {
public:
    explicit CoreDataModelCatalogRepository(PersistenceController& store) : m_store(store) {}

    // Rows without a model ID, name or provider are left out.
    QList<Model> listModels(const QString& userID) const override;

private:
    PersistenceController& m_store;
};

} // namespace velmor
