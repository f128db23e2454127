#include "features/models/domain/ModelLocalStoreError.h"

#include <QCoreApplication>

namespace velmor {

QString ModelLocalStoreError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalidUserID:
        return QCoreApplication::translate("ModelLocalStoreError", "The current user ID is unavailable.");
    case Kind::invalidRecentSelection:
        return QCoreApplication::translate("ModelLocalStoreError", "The recent model selection is invalid.");
    }
    return {};
}

} // namespace velmor
