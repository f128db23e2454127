#pragma once

// The model module's operations, one small value per operation, each forwarding one call to its
// repository unchanged: no checks, no trimming, no catching. The callers find and trim the
// current user ID. Copies of a bundle share the repository instances. An asynchronous operation
// keeps its repository until it ends: signing out may tear the module down while one still waits
// for the store or the service.

#include "features/models/domain/ModelRepositoryProtocols.h"

#include <memory>

namespace velmor {

struct ListModelCatalogUseCase {
    std::shared_ptr<ModelCatalogLocalRepositoryProtocol> repository;
    QList<Model> execute(const QString& userID) const { return repository->listModels(userID); }
};

struct ListModelEnablementsUseCase {
    std::shared_ptr<ModelEnablementLocalRepositoryProtocol> repository;
    QList<ModelEnable> execute(const QString& userID) const { return repository->listEnablements(userID); }
};

struct ListModelConfigurationsUseCase {
    std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> repository;
    QList<ModelConfig> execute(const QString& userID) const { return repository->listConfigurations(userID); }
};

struct ListRecentModelSelectionsUseCase {
    std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> repository;
    QList<RecentModelSelection> execute(const QString& userID) const { return repository->listRecentSelections(userID); }
};

struct RecordRecentModelSelectionUseCase {
    std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> repository;
    QCoro::Task<RecentModelSelection> execute(RecordRecentModelSelectionInput input) const
    {
        const auto kept = repository;
        QCoro::Task<RecentModelSelection> work = kept->recordRecentSelection(std::move(input));
        co_return co_await work;
    }
};

struct RemoveRecentModelSelectionUseCase {
    std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> repository;
    QCoro::Task<> execute(QString localID, QString userID) const
    {
        const auto kept = repository;
        QCoro::Task<> work = kept->removeRecentSelection(std::move(localID), std::move(userID));
        co_return co_await work;
    }
};

struct LoadModelSelectionSnapshotUseCase {
    std::shared_ptr<ModelSelectionRepositoryProtocol> repository;
    ModelSelectionSnapshot execute(const QString& userID) const { return repository->loadSnapshot(userID); }
};

// Turns a pick into what the chat runs with; nothing when the pick cannot run. Never throws.
struct MakeModelExecutionSelectionUseCase {
    // A catalogue model with the requested options, kept only where the model accepts them.
    std::optional<ModelExecutionSelection> execute(const Model& model, const std::optional<QString>& reasoningEffort,
                                                   const std::optional<QString>& verbosity) const;
    std::optional<ModelExecutionSelection> execute(const ResolvedModelConfiguration& configuration) const
    {
        return configuration.executionSelection();
    }
    std::optional<ModelExecutionSelection> execute(const ResolvedRecentModelSelection& recent) const
    {
        return recent.executionSelection();
    }
};

struct SynchronizeModelsUseCase {
    std::shared_ptr<ModelSynchronizationRepositoryProtocol> repository;
    QCoro::Task<ModelSyncSnapshot> execute(QString userID) const
    {
        const auto kept = repository;
        QCoro::Task<ModelSyncSnapshot> work = kept->synchronize(std::move(userID));
        co_return co_await work;
    }
};

struct SetBaseModelEnabledUseCase {
    std::shared_ptr<ModelManagementRepositoryProtocol> repository;
    QCoro::Task<> execute(QString userID, QString baseModelID, bool isEnabled) const
    {
        const auto kept = repository;
        QCoro::Task<> work = kept->setModelEnabled(std::move(userID), std::move(baseModelID), isEnabled);
        co_return co_await work;
    }
};

struct CreateModelConfigurationUseCase {
    std::shared_ptr<ModelManagementRepositoryProtocol> repository;
    QCoro::Task<> execute(QString userID, ModelConfigCreateRequest request) const
    {
        const auto kept = repository;
        QCoro::Task<> work = kept->createConfiguration(std::move(userID), std::move(request));
        co_return co_await work;
    }
};

struct UpdateModelConfigurationUseCase {
    std::shared_ptr<ModelManagementRepositoryProtocol> repository;
    QCoro::Task<> execute(QString userID, QString configID, ModelConfigUpdateRequest request) const
    {
        const auto kept = repository;
        QCoro::Task<> work = kept->updateConfiguration(std::move(userID), std::move(configID), std::move(request));
        co_return co_await work;
    }
};

struct DeleteModelConfigurationUseCase {
    std::shared_ptr<ModelManagementRepositoryProtocol> repository;
    QCoro::Task<> execute(QString userID, QString configID) const
    {
        const auto kept = repository;
        QCoro::Task<> work = kept->deleteConfiguration(std::move(userID), std::move(configID));
        co_return co_await work;
    }
};

struct ModelCatalogUseCases {
    ListModelCatalogUseCase list;
};
struct ModelEnablementUseCases {
    ListModelEnablementsUseCase list;
};
struct ModelConfigurationUseCases {
    ListModelConfigurationsUseCase list;
};
struct ModelSelectionPreferencesUseCases {
    ListRecentModelSelectionsUseCase list;
    RecordRecentModelSelectionUseCase record;
    RemoveRecentModelSelectionUseCase remove;
};
struct ModelSelectionUseCases {
    LoadModelSelectionSnapshotUseCase snapshot;
    MakeModelExecutionSelectionUseCase makeExecutionSelection;
};
struct ModelSynchronizationUseCases {
    SynchronizeModelsUseCase synchronize;
};

// The selection side of the model module.
struct ModelUseCases {
    ModelCatalogUseCases catalog;
    ModelEnablementUseCases enablement;
    ModelConfigurationUseCases configurations;
    ModelSelectionPreferencesUseCases selectionPreferences;
    ModelSelectionUseCases selection;
    ModelSynchronizationUseCases synchronization;

    // Every slot filled with the one instance of its repository.
    static ModelUseCases make(std::shared_ptr<ModelCatalogLocalRepositoryProtocol> catalog,
                              std::shared_ptr<ModelEnablementLocalRepositoryProtocol> enablements,
                              std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> configurations,
                              std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> preferences,
                              std::shared_ptr<ModelSelectionRepositoryProtocol> selection,
                              std::shared_ptr<ModelSynchronizationRepositoryProtocol> synchronization)
    {
        return ModelUseCases {
            {{std::move(catalog)}},
            {{std::move(enablements)}},
            {{std::move(configurations)}},
            {{preferences}, {preferences}, {preferences}},
            {{std::move(selection)}, {}},
            {{std::move(synchronization)}},
        };
    }
};

// The four changes the model settings make through the service.
struct ModelManagementUseCases {
    SetBaseModelEnabledUseCase setBaseModelEnabled;
    CreateModelConfigurationUseCase createConfiguration;
    UpdateModelConfigurationUseCase updateConfiguration;
    DeleteModelConfigurationUseCase deleteConfiguration;

    static ModelManagementUseCases make(const std::shared_ptr<ModelManagementRepositoryProtocol>& repository)
    {
        return ModelManagementUseCases {{repository}, {repository}, {repository}, {repository}};
    }
};

} // namespace velmor
