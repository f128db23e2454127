#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmor {

// The entities of the "Tarvo" store. Each is one table of the same name; a row's object ID is
// its `objectID` column, never reused (AUTOINCREMENT), so an ID in a change signal always
// means the same row.
enum class StoreEntity {
    ThreadEntity,
    MessageEntity,
    ModelCatalogEntity,
    ModelConfigEntity,
    ModelEnablementEntity,
    ModelRecentSelectionEntity,
    ModelSyncMetadataEntity,
    AssistantEntity,
    ToolEntity,
    ModelEntity,
    Item,
};

using StoreObjectID = qint64;

inline constexpr std::array<StoreEntity, 11> allStoreEntities {
    StoreEntity::ThreadEntity,          StoreEntity::MessageEntity,          StoreEntity::ModelCatalogEntity,
    StoreEntity::ModelConfigEntity,     StoreEntity::ModelEnablementEntity,  StoreEntity::ModelRecentSelectionEntity,
    StoreEntity::ModelSyncMetadataEntity, StoreEntity::AssistantEntity,      StoreEntity::ToolEntity,
    StoreEntity::ModelEntity,           StoreEntity::Item,
};

// The entity's name, which is also its table's name ("ThreadEntity").
QString entityName(StoreEntity entity);
std::optional<StoreEntity> entityFromName(const QString& name);

} // namespace velmor
