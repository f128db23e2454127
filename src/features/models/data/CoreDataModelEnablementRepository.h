#pragma once

#include "features/models/domain/ModelRepositoryProtocols.h"

namespace velmor {

class PersistenceController;

// The user's enablement records, newest first, read from the store's view context.
class CoreDataModelEnablementRepository : public ModelEnablementLocalRepositoryProtocol {
public:
    explicit CoreDataModelEnablementRepository(PersistenceController& store) : m_store(store) {}

    // Rows without a base model ID are left out.
    QList<ModelEnable> listEnablements(const QString& userID) const override;

private:
    PersistenceController& m_store;
};

} // namespace velmor
