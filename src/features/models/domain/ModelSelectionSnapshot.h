#pragma once

#include "features/models/domain/Model.h"
#include "features/models/domain/ModelConfig.h"
#include "features/models/domain/ModelExecutionSelection.h"
#include "features/models/domain/ModelSyncStatus.h"
#include "features/models/domain/RecentModelSelection.h"

#include <QList>

#include <optional>

namespace velmor {

// Whether a base model can be used, decided in this order: missing, inactive, disabled, available.
enum class ModelBaseAvailability { available, disabledByUser, inactiveInCatalog, missingFromCatalog };

struct ResolvedBaseModel {
    Model model;
    ModelBaseAvailability availability = ModelBaseAvailability::available;

    const QString& id() const { return model.modelID; }
};

struct ResolvedModelConfiguration {
    ModelConfig configuration;
    std::optional<Model> baseModel;
    ModelBaseAvailability baseModelAvailability = ModelBaseAvailability::missingFromCatalog;

    const QString& id() const { return configuration.configID; }
    // Only for a switched-on configuration whose base model is present and available; the
    // names come from the catalogue, the options are those the model accepts.
    std::optional<ModelExecutionSelection> executionSelection() const;
};

struct ResolvedRecentModelSelection {
    RecentModelSelection recentSelection;
    std::optional<Model> baseModel;
    ModelBaseAvailability baseModelAvailability = ModelBaseAvailability::missingFromCatalog;

    const QString& id() const { return recentSelection.localID; }
    std::optional<ModelExecutionSelection> executionSelection() const;
};

// Everything the model picker and the model settings show for one user, built whole and
// replaced whole.
struct ModelSelectionSnapshot {
    ModelSyncStatus syncStatus;
    QList<ResolvedBaseModel> baseModels;
    QList<ResolvedModelConfiguration> configurations;
    QList<ResolvedRecentModelSelection> recentSelections;

    static ModelSelectionSnapshot empty() { return {}; }

    // The lists the views take, in snapshot order.
    QList<Model> availableModels() const;
    QList<ResolvedModelConfiguration> selectableConfigurations() const;
    QList<ResolvedModelConfiguration> unavailableConfigurations() const;
};

} // namespace velmor
