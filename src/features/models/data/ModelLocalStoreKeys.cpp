#include "features/models/data/ModelLocalStoreKeys.h"

#include "features/models/domain/ModelLocalStoreError.h"

namespace velmor::modelLocalStore {

QString normalizedUserID(const QString& userID)
{
    const QString trimmed = userID.trimmed();
    if (trimmed.isEmpty())
        throw ModelLocalStoreError::invalidUserID();
    return trimmed;
}

std::optional<QString> normalizedSelectionKey(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString key = value->trimmed().toLower();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

QString makeCombinationKey(const QString& baseModelID, const std::optional<QString>& reasoningEffort,
                           const std::optional<QString>& verbosity)
{
    const QChar separator(0x1F);
    return baseModelID.trimmed() + separator + normalizedSelectionKey(reasoningEffort).value_or(QString()) + separator
        + normalizedSelectionKey(verbosity).value_or(QString());
}

} // namespace velmor::modelLocalStore
