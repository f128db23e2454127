#include "features/models/data/CoreDataModelEnablementRepository.h"

#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/data/ModelStoreEntities.h"
#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

namespace velmor {

QList<ModelEnable> CoreDataModelEnablementRepository::listEnablements(const QString& userID) const
{
    const QString user = modelLocalStore::normalizedUserID(userID);
    SqlStatement fetch(m_store.viewContext(), StoreFetches::modelEnablements);
    fetch.bind(QStringLiteral(":userID"), user).exec();
    QList<ModelEnable> enablements;
    while (fetch.next()) {
        if (auto enable = modelEnableFromEntity(ModelEnablementEntity::read(fetch)))
            enablements.append(std::move(*enable));
    }
    return enablements;
}

} // namespace velmor
