#pragma once

// The chat's two questions of the catalogue, answered from a snapshot's base models: which model
// a remembered identifier names, and which model a new chat starts with.

#include "features/models/domain/ModelSelectionSnapshot.h"

#include <optional>

namespace velmor {

struct ModelDefaultChoice {
    // The first available model whose ID equals the trimmed identifier, else the first available
    // one whose name does; none for a blank identifier.
    static std::optional<Model> matching(const QList<ResolvedBaseModel>& baseModels, const QString& identifier);

    // Among the available "openai" models (provider compared trimmed and case-blind) whose sort
    // order is absent or at most 1, the highest sort order (absent counts as 0); ties keep list
    // order. No other provider is considered.
    static std::optional<Model> defaultModel(const QList<ResolvedBaseModel>& baseModels);
};

} // namespace velmor
