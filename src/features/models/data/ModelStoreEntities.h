#pragma once

#include "features/models/domain/Model.h"
#include "features/models/domain/ModelConfig.h"
#include "features/models/domain/ModelEnable.h"
#include "features/models/domain/RecentModelSelection.h"
#include "store/SqlStatement.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// The model area's rows as the store keeps them: every attribute may be missing (NULL), the
// Booleans and the sort order excepted. `read` takes the current row of a `SELECT *`.

struct ModelCatalogEntity {
    StoreObjectID objectID = 0;
    std::optional<QString> modelID;
    std::optional<QString> userID;
    std::optional<QString> name;
    std::optional<QString> provider;
    std::optional<QString> modelDescription;
    bool isActive = false;
    std::optional<QStringList> supportedFeatures;
    std::optional<QStringList> reasoningEffort;
    std::optional<QStringList> verbosity;
    qint32 sortOrder = 0;
    std::optional<QString> type;
    std::optional<QStringList> regionAvailable;
    std::optional<QMap<QString, QString>> tips;
    std::optional<QString> globalVersion;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static ModelCatalogEntity read(const SqlStatement& row);
};

struct ModelEnablementEntity {
    StoreObjectID objectID = 0;
    std::optional<QString> enableID;
    std::optional<QString> userID;
    std::optional<QString> baseModelID;
    bool isEnabled = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static ModelEnablementEntity read(const SqlStatement& row);
};

struct ModelConfigEntity {
    StoreObjectID objectID = 0;
    std::optional<QString> configID;
    std::optional<QString> userID;
    std::optional<QString> baseModelID;
    std::optional<QString> baseModelName;
    std::optional<QString> baseModelDescription;
    std::optional<QString> name;
    std::optional<QString> descriptionText;
    std::optional<QString> paramsJSON;
    bool isActive = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static ModelConfigEntity read(const SqlStatement& row);
};

struct ModelRecentSelectionEntity {
    StoreObjectID objectID = 0;
    std::optional<QString> localID;
    std::optional<QString> userID;
    std::optional<QString> combinationKey;
    std::optional<QString> baseModelID;
    std::optional<QString> baseModelNameSnapshot;
    std::optional<QString> baseModelDescriptionSnapshot;
    std::optional<QString> sourceConfigurationID;
    std::optional<QString> reasoningEffort;
    std::optional<QString> verbosity;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastUsedAt;

    static ModelRecentSelectionEntity read(const SqlStatement& row);
};

struct ModelSyncMetadataEntity {
    StoreObjectID objectID = 0;
    std::optional<QString> userID;
    std::optional<QString> scope;
    std::optional<QString> revision;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<QDateTime> lastSuccessfulSyncAt;
    std::optional<QDateTime> serverTimeAtLastSync;

    static ModelSyncMetadataEntity read(const SqlStatement& row);
};

// Rows to domain values. Each gives nothing when the row lacks an identity attribute; none throws.

// Needs "modelID", "name" and "provider". No usage policy and no enablement flag: the row keeps
// neither.
std::optional<Model> modelFromEntity(const ModelCatalogEntity& entity);
// Needs "configID", "userID", "baseModelID", "baseModelName" and "name". Unreadable parameter
// text gives empty parameters; the scope follows the active flag.
std::optional<ModelConfig> modelConfigFromEntity(const ModelConfigEntity& entity);
// Needs "baseModelID"; no name or description (the row keeps neither).
std::optional<ModelEnable> modelEnableFromEntity(const ModelEnablementEntity& entity);
// Needs "localID", "userID", "combinationKey", "baseModelID" and "baseModelNameSnapshot".
std::optional<RecentModelSelection> recentModelSelectionFromEntity(const ModelRecentSelectionEntity& entity);

} // namespace velmor
