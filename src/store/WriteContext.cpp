#include "store/WriteContext.h"

namespace velmor {

QString connectionName(WriteContext context)
{
    switch (context) {
    case WriteContext::accountRuntime: return QStringLiteral("Velmor.AccountRuntime.WriteContext");
    case WriteContext::modelSynchronization: return QStringLiteral("Velmor.ModelSynchronization.WriteContext");
    }
    return {};
}

QString transactionAuthor(WriteContext context)
{
    switch (context) {
    case WriteContext::accountRuntime: return QStringLiteral("AccountRuntime");
    case WriteContext::modelSynchronization: return QStringLiteral("ModelSynchronization");
    }
    return {};
}

} // namespace velmor
