#include "features/models/data/ModelStoreEntities.h"

#include "backend/JSONDecoding.h"
#include "features/models/data/ModelConfigParamsDTO.h"
#include "store/StoreCoding.h"

namespace velmor {

namespace {

std::optional<QString> text(const SqlStatement& row, const QString& column)
{
    return StoreCoding::toText(row.value(column));
}

std::optional<QDateTime> date(const SqlStatement& row, const QString& column)
{
    return StoreCoding::toDate(row.value(column));
}

std::optional<QStringList> texts(const SqlStatement& row, const QString& column)
{
    return StoreCoding::toTextArray(row.value(column));
}

} // namespace

ModelCatalogEntity ModelCatalogEntity::read(const SqlStatement& row)
{
    ModelCatalogEntity e;
    e.objectID = row.value(QStringLiteral("objectID")).toLongLong();
    e.modelID = text(row, QStringLiteral("modelID"));
    e.userID = text(row, QStringLiteral("userID"));
    e.name = text(row, QStringLiteral("name"));
    e.provider = text(row, QStringLiteral("provider"));
    e.modelDescription = text(row, QStringLiteral("modelDescription"));
    e.isActive = StoreCoding::toBool(row.value(QStringLiteral("isActive")));
    e.supportedFeatures = texts(row, QStringLiteral("supportedFeatures"));
    e.reasoningEffort = texts(row, QStringLiteral("reasoningEffort"));
    e.verbosity = texts(row, QStringLiteral("verbosity"));
    e.sortOrder = static_cast<qint32>(row.value(QStringLiteral("sortOrder")).toLongLong());
    e.type = text(row, QStringLiteral("type"));
    e.regionAvailable = texts(row, QStringLiteral("regionAvailable"));
    e.tips = StoreCoding::toTextDictionary(row.value(QStringLiteral("tips")));
    e.globalVersion = text(row, QStringLiteral("globalVersion"));
    e.createdAt = date(row, QStringLiteral("createdAt"));
    e.updatedAt = date(row, QStringLiteral("updatedAt"));
    return e;
}

ModelEnablementEntity ModelEnablementEntity::read(const SqlStatement& row)
{
    ModelEnablementEntity e;
    e.objectID = row.value(QStringLiteral("objectID")).toLongLong();
    e.enableID = text(row, QStringLiteral("enableID"));
    e.userID = text(row, QStringLiteral("userID"));
    e.baseModelID = text(row, QStringLiteral("baseModelID"));
    e.isEnabled = StoreCoding::toBool(row.value(QStringLiteral("isEnabled")));
    e.createdAt = date(row, QStringLiteral("createdAt"));
    e.updatedAt = date(row, QStringLiteral("updatedAt"));
    return e;
}

ModelConfigEntity ModelConfigEntity::read(const SqlStatement& row)
{
    ModelConfigEntity e;
    e.objectID = row.value(QStringLiteral("objectID")).toLongLong();
    e.configID = text(row, QStringLiteral("configID"));
    e.userID = text(row, QStringLiteral("userID"));
    e.baseModelID = text(row, QStringLiteral("baseModelID"));
    e.baseModelName = text(row, QStringLiteral("baseModelName"));
    e.baseModelDescription = text(row, QStringLiteral("baseModelDescription"));
    e.name = text(row, QStringLiteral("name"));
    e.descriptionText = text(row, QStringLiteral("descriptionText"));
    e.paramsJSON = text(row, QStringLiteral("paramsJSON"));
    e.isActive = StoreCoding::toBool(row.value(QStringLiteral("isActive")));
    e.createdAt = date(row, QStringLiteral("createdAt"));
    e.updatedAt = date(row, QStringLiteral("updatedAt"));
    return e;
}

ModelRecentSelectionEntity ModelRecentSelectionEntity::read(const SqlStatement& row)
{
    ModelRecentSelectionEntity e;
    e.objectID = row.value(QStringLiteral("objectID")).toLongLong();
    e.localID = text(row, QStringLiteral("localID"));
    e.userID = text(row, QStringLiteral("userID"));
    e.combinationKey = text(row, QStringLiteral("combinationKey"));
    e.baseModelID = text(row, QStringLiteral("baseModelID"));
    e.baseModelNameSnapshot = text(row, QStringLiteral("baseModelNameSnapshot"));
    e.baseModelDescriptionSnapshot = text(row, QStringLiteral("baseModelDescriptionSnapshot"));
    e.sourceConfigurationID = text(row, QStringLiteral("sourceConfigurationID"));
    e.reasoningEffort = text(row, QStringLiteral("reasoningEffort"));
    e.verbosity = text(row, QStringLiteral("verbosity"));
    e.createdAt = date(row, QStringLiteral("createdAt"));
    e.lastUsedAt = date(row, QStringLiteral("lastUsedAt"));
    return e;
}

ModelSyncMetadataEntity ModelSyncMetadataEntity::read(const SqlStatement& row)
{
    ModelSyncMetadataEntity e;
    e.objectID = row.value(QStringLiteral("objectID")).toLongLong();
    e.userID = text(row, QStringLiteral("userID"));
    e.scope = text(row, QStringLiteral("scope"));
    e.revision = text(row, QStringLiteral("revision"));
    e.lastAttemptAt = date(row, QStringLiteral("lastAttemptAt"));
    e.lastSuccessfulSyncAt = date(row, QStringLiteral("lastSuccessfulSyncAt"));
    e.serverTimeAtLastSync = date(row, QStringLiteral("serverTimeAtLastSync"));
    return e;
}

std::optional<Model> modelFromEntity(const ModelCatalogEntity& entity)
{
    if (!entity.modelID || !entity.name || !entity.provider)
        return std::nullopt;
    Model model;
    model.modelID = *entity.modelID;
    model.name = *entity.name;
    model.provider = *entity.provider;
    model.supportedFeatures = entity.supportedFeatures.value_or(QStringList());
    model.reasoningEffort = entity.reasoningEffort;
    model.verbosity = entity.verbosity;
    model.description = entity.modelDescription;
    model.sortOrder = entity.sortOrder;
    model.isActive = entity.isActive;
    model.type = entity.type;
    model.regionAvailable = entity.regionAvailable;
    model.tips = entity.tips;
    model.globalVersion = entity.globalVersion;
    model.updatedAt = entity.updatedAt;
    model.createdAt = entity.createdAt;
    return model;
}

std::optional<ModelConfig> modelConfigFromEntity(const ModelConfigEntity& entity)
{
    if (!entity.configID || !entity.userID || !entity.baseModelID || !entity.baseModelName || !entity.name)
        return std::nullopt;
    ModelConfig config;
    config.configID = *entity.configID;
    config.userID = *entity.userID;
    config.baseModelID = *entity.baseModelID;
    config.baseModelName = *entity.baseModelName;
    config.name = *entity.name;
    if (entity.paramsJSON) {
        try {
            config.params = decodeJson<ModelConfigParamsDTO>(entity.paramsJSON->toUtf8()).toDomain();
        } catch (const DecodingError&) {
            // A stored text we cannot read leaves the parameters empty; the next
            // synchronisation writes them again.
            config.params = {};
        }
    }
    config.isActive = entity.isActive;
    config.baseModelDescription = entity.baseModelDescription;
    config.description = entity.descriptionText;
    config.storageScope = entity.isActive ? ModelConfigStorageScope::remotePinned : ModelConfigStorageScope::remoteInactive;
    config.createdAt = entity.createdAt;
    config.updatedAt = entity.updatedAt;
    return config;
}

std::optional<ModelEnable> modelEnableFromEntity(const ModelEnablementEntity& entity)
{
    if (!entity.baseModelID)
        return std::nullopt;
    ModelEnable enable;
    enable.enableID = entity.enableID;
    enable.userID = entity.userID;
    enable.baseModelID = *entity.baseModelID;
    enable.isEnabled = entity.isEnabled;
    enable.createdAt = entity.createdAt;
    enable.updatedAt = entity.updatedAt;
    return enable;
}

std::optional<RecentModelSelection> recentModelSelectionFromEntity(const ModelRecentSelectionEntity& entity)
{
    if (!entity.localID || !entity.userID || !entity.combinationKey || !entity.baseModelID
        || !entity.baseModelNameSnapshot)
        return std::nullopt;
    RecentModelSelection selection;
    selection.localID = *entity.localID;
    selection.userID = *entity.userID;
    selection.combinationKey = *entity.combinationKey;
    selection.baseModelID = *entity.baseModelID;
    selection.baseModelNameSnapshot = *entity.baseModelNameSnapshot;
    selection.baseModelDescriptionSnapshot = entity.baseModelDescriptionSnapshot;
    selection.sourceConfigurationID = entity.sourceConfigurationID;
    selection.reasoningEffort = entity.reasoningEffort;
    selection.verbosity = entity.verbosity;
    selection.createdAt = entity.createdAt;
    selection.lastUsedAt = entity.lastUsedAt;
    return selection;
}

} // namespace velmor
