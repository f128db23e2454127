#include "features/models/data/CoreDataModelCatalogRepository.h"

#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/data/ModelStoreEntities.h"
#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

namespace velmor {

QList<Model> CoreDataModelCatalogRepository::listModels(const QString& userID) const
{
    const QString user = modelLocalStore::normalizedUserID(userID);
    SqlStatement fetch(m_store.viewContext(), StoreFetches::modelCatalog);
    fetch.bind(QStringLiteral(":userID"), user).exec();
    QList<Model> models;
    while (fetch.next()) {
        if (auto model = modelFromEntity(ModelCatalogEntity::read(fetch)))
            models.append(std::move(*model));
    }
    return models;
}

} // namespace velmor
