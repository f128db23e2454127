#include "features/models/presentation/ModelDefaultChoice.h"

#include <algorithm>
#include <vector>

namespace velmor {

std::optional<Model> ModelDefaultChoice::matching(const QList<ResolvedBaseModel>& baseModels,
                                                  const QString& identifier)
{
    const QString trimmed = identifier.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const ResolvedBaseModel& entry : baseModels) {
        if (entry.availability == ModelBaseAvailability::available && entry.model.modelID == trimmed)
            return entry.model;
    }
    for (const ResolvedBaseModel& entry : baseModels) {
        if (entry.availability == ModelBaseAvailability::available && entry.model.name == trimmed)
            return entry.model;
    }
    return std::nullopt;
}

std::optional<Model> ModelDefaultChoice::defaultModel(const QList<ResolvedBaseModel>& baseModels)
{
    std::vector<const ResolvedBaseModel*> kept;
    for (const ResolvedBaseModel& entry : baseModels) {
        if (entry.availability != ModelBaseAvailability::available)
            continue;
        if (entry.model.provider.trimmed().toLower() != QLatin1String("openai"))
            continue;
        if (entry.model.sortOrder && *entry.model.sortOrder > 1)
            continue;
        kept.push_back(&entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ResolvedBaseModel* a, const ResolvedBaseModel* b) {
        return a->model.sortOrder.value_or(0) > b->model.sortOrder.value_or(0);
    });
    if (kept.empty())
        return std::nullopt;
    return kept.front()->model;
}

} // namespace velmor
