#include "features/models/data/CoreDataModelConfigurationRepository.h"

#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/data/ModelStoreEntities.h"
#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

namespace velmor {

QList<ModelConfig> CoreDataModelConfigurationRepository::listConfigurations(const QString& userID) const
{
    const QString user = modelLocalStore::normalizedUserID(userID);
    SqlStatement fetch(m_store.viewContext(), StoreFetches::modelConfigs);
    fetch.bind(QStringLiteral(":userID"), user).exec();
    QList<ModelConfig> configurations;
    while (fetch.next()) {
        if (auto config = modelConfigFromEntity(ModelConfigEntity::read(fetch)))
            configurations.append(std::move(*config));
    }
    return configurations;
}

} // namespace velmor
