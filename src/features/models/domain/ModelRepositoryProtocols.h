#pragma once

// The seams of the model area: the local stores, the selection snapshot, the synchronisation
// and the management changes. Tests give fakes; the module builds one instance of each.

#include "features/models/data/ModelConfigRequests.h"
#include "features/models/domain/Model.h"
#include "features/models/domain/ModelConfig.h"
#include "features/models/domain/ModelEnable.h"
#include "features/models/domain/ModelSelectionSnapshot.h"
#include "features/models/domain/ModelSyncSnapshot.h"
#include "features/models/domain/ModelSyncStatus.h"
#include "features/models/domain/RecentModelSelection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velmor {

// Reads run synchronously on the GUI thread against the store's view context; every operation
// trims the user ID and refuses a blank one before touching the store.

class ModelCatalogLocalRepositoryProtocol {
public:
    virtual ~ModelCatalogLocalRepositoryProtocol() = default;
    // By provider, then sort order, then name.
    virtual QList<Model> listModels(const QString& userID) const = 0;
};

class ModelEnablementLocalRepositoryProtocol {
public:
    virtual ~ModelEnablementLocalRepositoryProtocol() = default;
    // Most recently updated first.
    virtual QList<ModelEnable> listEnablements(const QString& userID) const = 0;
};

class ModelConfigurationLocalRepositoryProtocol {
public:
    virtual ~ModelConfigurationLocalRepositoryProtocol() = default;
    // Most recently updated first, then by name.
    virtual QList<ModelConfig> listConfigurations(const QString& userID) const = 0;
};

// The user's recent model choices. The two writes are one transaction each on the model write
// context, so they are awaited.
class ModelSelectionPreferencesRepositoryProtocol {
public:
    virtual ~ModelSelectionPreferencesRepositoryProtocol() = default;
    // Most recently used first.
    virtual QList<RecentModelSelection> listRecentSelections(const QString& userID) const = 0;
    virtual QCoro::Task<RecentModelSelection> recordRecentSelection(RecordRecentModelSelectionInput input) = 0;
    virtual QCoro::Task<> removeRecentSelection(QString localID, QString userID) = 0;
};

class ModelSyncStatusRepositoryProtocol {
public:
    virtual ~ModelSyncStatusRepositoryProtocol() = default;
    virtual ModelSyncStatus loadSyncStatus(const QString& userID, double maximumSnapshotAge) const = 0;
};

class ModelSelectionRepositoryProtocol {
public:
    virtual ~ModelSelectionRepositoryProtocol() = default;
    virtual ModelSelectionSnapshot loadSnapshot(const QString& userID) const = 0;
};

class ModelSynchronizationRepositoryProtocol {
public:
    virtual ~ModelSynchronizationRepositoryProtocol() = default;
    // Fetches, validates and stores the user's catalogue, configurations and enablements.
    virtual QCoro::Task<ModelSyncSnapshot> synchronize(QString userID) = 0;
};

class ModelManagementRepositoryProtocol {
public:
    virtual ~ModelManagementRepositoryProtocol() = default;
    virtual QCoro::Task<> setModelEnabled(QString userID, QString modelID, bool isEnabled) = 0;
    virtual QCoro::Task<> createConfiguration(QString userID, ModelConfigCreateRequest request) = 0;
    virtual QCoro::Task<> updateConfiguration(QString userID, QString configID, ModelConfigUpdateRequest request) = 0;
    virtual QCoro::Task<> deleteConfiguration(QString userID, QString configID) = 0;
};

} // namespace velmor
