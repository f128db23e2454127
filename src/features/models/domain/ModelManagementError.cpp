#include "features/models/domain/ModelManagementError.h"

#include <QCoreApplication>

namespace velmor {

QString ModelManagementError::errorDescription() const
{
    switch (m_kind) {
    case Kind::unavailableModel:
        return QCoreApplication::translate("ModelManagementError",
                                           "This model is no longer available for the current account.");
    case Kind::unavailableConfiguration:
        return QCoreApplication::translate("ModelManagementError", "This model configuration is no longer available.");
    case Kind::cannotActivateUnavailableConfiguration:
        return QCoreApplication::translate(
            "ModelManagementError",
            "This configuration cannot be enabled because its base model is no longer available.");
    case Kind::invalidUserID:
        return QCoreApplication::translate("ModelManagementError", "The current user is unavailable.");
    }
    return {};
}

} // namespace velmor
