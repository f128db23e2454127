#include "features/models/domain/ModelSynchronizationError.h"

#include <QCoreApplication>

namespace velmor {

QString ModelSynchronizationError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalidSnapshot:
        return QCoreApplication::translate("ModelSynchronizationError", "The model synchronization snapshot is invalid: ")
            + m_reason;
    case Kind::invalidUserID:
        return QCoreApplication::translate("ModelSynchronizationError", "The current user ID is unavailable.");
    case Kind::serializationFailed:
        return QCoreApplication::translate("ModelSynchronizationError",
                                           "The model configuration parameters could not be persisted.");
    }
    return {};
}

} // namespace velmor
