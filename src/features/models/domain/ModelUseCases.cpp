#include "features/models/domain/ModelUseCases.h"

namespace velmor {

std::optional<ModelExecutionSelection> MakeModelExecutionSelectionUseCase::execute(
    const Model& model, const std::optional<QString>& reasoningEffort, const std::optional<QString>& verbosity) const
{
    ModelExecutionSelection selection;
    selection.baseModelID = model.modelID;
    selection.baseModelName = model.name;
    selection.reasoningEffort = model.matchingReasoningEffort(reasoningEffort);
    selection.verbosity = model.matchingVerbosity(verbosity);
    return selection;
}

} // namespace velmor
