#include "features/chat/runtime/ChatThreadModuleError.h"

#include <QCoreApplication>

namespace velmor {

QString ChatThreadModuleError::localizedDescription() const
{
    //: 不可用。
    return QCoreApplication::translate("ChatThreadModuleError", "Unavailable.");
}

} // namespace velmor
