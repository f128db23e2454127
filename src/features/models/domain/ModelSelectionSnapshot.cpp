#include "features/models/domain/ModelSelectionSnapshot.h"

namespace velmor {

std::optional<ModelExecutionSelection> ResolvedModelConfiguration::executionSelection() const
{
    if (!configuration.isActive || baseModelAvailability != ModelBaseAvailability::available || !baseModel)
        return std::nullopt;
    ModelExecutionSelection selection;
    selection.baseModelID = baseModel->modelID;
    selection.baseModelName = baseModel->name;
    selection.configurationID = configuration.configID;
    selection.configurationName = configuration.name;
    selection.reasoningEffort = baseModel->matchingReasoningEffort(configuration.params.inferenceStrength);
    selection.verbosity = baseModel->matchingVerbosity(configuration.params.verbosity);
    selection.resolvedParameters = configuration.params;
    return selection;
}

std::optional<ModelExecutionSelection> ResolvedRecentModelSelection::executionSelection() const
{
    if (baseModelAvailability != ModelBaseAvailability::available || !baseModel)
        return std::nullopt;
    ModelExecutionSelection selection;
    selection.baseModelID = baseModel->modelID;
    selection.baseModelName = baseModel->name;
    selection.configurationID = recentSelection.sourceConfigurationID;
    selection.reasoningEffort = baseModel->matchingReasoningEffort(recentSelection.reasoningEffort);
    selection.verbosity = baseModel->matchingVerbosity(recentSelection.verbosity);
    return selection;
}

QList<Model> ModelSelectionSnapshot::availableModels() const
{
    QList<Model> models;
    for (const ResolvedBaseModel& entry : baseModels) {
        if (entry.availability == ModelBaseAvailability::available)
            models.append(entry.model);
    }
    return models;
}

QList<ResolvedModelConfiguration> ModelSelectionSnapshot::selectableConfigurations() const
{
    QList<ResolvedModelConfiguration> list;
    for (const ResolvedModelConfiguration& entry : configurations) {
        if (entry.configuration.isActive && entry.baseModelAvailability == ModelBaseAvailability::available)
            list.append(entry);
    }
    return list;
}

QList<ResolvedModelConfiguration> ModelSelectionSnapshot::unavailableConfigurations() const
{
    QList<ResolvedModelConfiguration> list;
    for (const ResolvedModelConfiguration& entry : configurations) {
        if (entry.baseModelAvailability != ModelBaseAvailability::available)
            list.append(entry);
    }
    return list;
}

} // namespace velmor
