#include "features/models/data/ModelSelectionRepository.h"

#include <QHash>

namespace velmor {

ModelSelectionRepository::ModelSelectionRepository(
    std::shared_ptr<ModelCatalogLocalRepositoryProtocol> catalogRepository,
    std::shared_ptr<ModelEnablementLocalRepositoryProtocol> enablementRepository,
    std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> configurationRepository,
    std::shared_ptr<ModelSelectionPreferencesRepositoryProtocol> preferencesRepository,
    std::shared_ptr<ModelSyncStatusRepositoryProtocol> syncStatusRepository, ModelSyncFreshnessPolicy freshnessPolicy)
    : m_catalogRepository(std::move(catalogRepository))
    , m_enablementRepository(std::move(enablementRepository))
    , m_configurationRepository(std::move(configurationRepository))
    , m_preferencesRepository(std::move(preferencesRepository))
    , m_syncStatusRepository(std::move(syncStatusRepository))
    , m_freshnessPolicy(freshnessPolicy)
{
}

ModelSelectionSnapshot ModelSelectionRepository::loadSnapshot(const QString& userID) const
{
    const QList<Model> models = m_catalogRepository->listModels(userID);
    const QList<ModelEnable> enablements = m_enablementRepository->listEnablements(userID);
    const QList<ModelConfig> configurations = m_configurationRepository->listConfigurations(userID);
    const QList<RecentModelSelection> recents = m_preferencesRepository->listRecentSelections(userID);
    ModelSelectionSnapshot snapshot;
    snapshot.syncStatus = m_syncStatusRepository->loadSyncStatus(userID, m_freshnessPolicy.maximumSnapshotAge);

    QHash<QString, const Model*> catalog;
    catalog.reserve(models.size());
    for (const Model& model : models)
        catalog.insert(model.modelID, &model);

    // The list comes newest first, and the newest record of a model is the one that holds.
    QHash<QString, bool> enabled;
    enabled.reserve(enablements.size());
    for (const ModelEnable& enable : enablements) {
        if (!enabled.contains(enable.baseModelID))
            enabled.insert(enable.baseModelID, enable.isEnabled);
    }

    const auto availability = [&](const Model* model) {
        if (!model)
            return ModelBaseAvailability::missingFromCatalog;
        if (model->isActive != true)
            return ModelBaseAvailability::inactiveInCatalog;
        if (const auto found = enabled.constFind(model->modelID); found != enabled.constEnd() && !*found)
            return ModelBaseAvailability::disabledByUser;
        return ModelBaseAvailability::available;
    };
    const auto lookup = [&](const QString& modelID) -> const Model* { return catalog.value(modelID, nullptr); };

    snapshot.baseModels.reserve(models.size());
    for (const Model& model : models)
        snapshot.baseModels.append(ResolvedBaseModel {model, availability(&model)});

    snapshot.configurations.reserve(configurations.size());
    for (const ModelConfig& config : configurations) {
        const Model* base = lookup(config.baseModelID);
        snapshot.configurations.append(ResolvedModelConfiguration {
            config, base ? std::optional<Model>(*base) : std::nullopt, availability(base)});
    }

    snapshot.recentSelections.reserve(recents.size());
    for (const RecentModelSelection& recent : recents) {
        const Model* base = lookup(recent.baseModelID);
        snapshot.recentSelections.append(ResolvedRecentModelSelection {
            recent, base ? std::optional<Model>(*base) : std::nullopt, availability(base)});
    }
    return snapshot;
}

} // namespace velmor
