#include "store/StoreEntity.h"

namespace velmor {

QString entityName(StoreEntity entity)
{
    switch (entity) {
    case StoreEntity::ThreadEntity: return QStringLiteral("ThreadEntity");
    case StoreEntity::MessageEntity: return QStringLiteral("MessageEntity");
    case StoreEntity::ModelCatalogEntity: return QStringLiteral("ModelCatalogEntity");
    case StoreEntity::ModelConfigEntity: return QStringLiteral("ModelConfigEntity");
    case StoreEntity::ModelEnablementEntity: return QStringLiteral("ModelEnablementEntity");
    case StoreEntity::ModelRecentSelectionEntity: return QStringLiteral("ModelRecentSelectionEntity");
    case StoreEntity::ModelSyncMetadataEntity: return QStringLiteral("ModelSyncMetadataEntity");
    case StoreEntity::AssistantEntity: return QStringLiteral("AssistantEntity");
    case StoreEntity::ToolEntity: return QStringLiteral("ToolEntity");
    case StoreEntity::ModelEntity: return QStringLiteral("ModelEntity");
    case StoreEntity::Item: return QStringLiteral("Item");
    }
    return {};
}

std::optional<StoreEntity> entityFromName(const QString& name)
{
    for (const StoreEntity entity : allStoreEntities) {
        if (entityName(entity) == name)
            return entity;
    }
    return std::nullopt;
}

} // namespace velmor
