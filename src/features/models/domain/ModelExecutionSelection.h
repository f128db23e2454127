#pragma once

#include "features/models/domain/ModelConfig.h"

#include <QString>

#include <optional>

namespace velmor {

// A resolved choice that a chat can run with: a catalogue model, the options it accepts, and
// the saved parameters of the configuration it came from.
struct ModelExecutionSelection {
    QString baseModelID;
    QString baseModelName;
    std::optional<QString> configurationID;
    std::optional<QString> configurationName;
    std::optional<QString> reasoningEffort;
    std::optional<QString> verbosity;
    std::optional<ModelConfigParams> resolvedParameters;

    bool operator==(const ModelExecutionSelection&) const = default;
};

} // namespace velmor
