#include "features/workspace/domain/ComputerUseExecutor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor {

QString toString(ComputerUseExecutionStatus status)
{
    switch (status) {
    case ComputerUseExecutionStatus::success:
        return QStringLiteral("success");
    case ComputerUseExecutionStatus::failed:
        return QStringLiteral("failed");
    case ComputerUseExecutionStatus::unsupported:
        return QStringLiteral("unsupported");
    case ComputerUseExecutionStatus::confirmationRequired:
        return QStringLiteral("confirmation_required");
    case ComputerUseExecutionStatus::invalidInstruction:
        return QStringLiteral("invalid_instruction");
    }
    return QStringLiteral("failed");
}

QString computerUseResultsPayload(const QList<ComputerUseExecutionResult>& results)
{
    QJsonArray entries;
    for (const ComputerUseExecutionResult& result : results) {
        QJsonObject entry{{QStringLiteral("execution_key"), result.executionKey},
                          {QStringLiteral("status"), toString(result.status)}};
        if (result.summary)
            entry.insert(QStringLiteral("summary"), *result.summary);
        if (result.error)
            entry.insert(QStringLiteral("error"), *result.error);
        entries.append(entry);
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("results"), entries}}).toJson(QJsonDocument::Compact));
}

} // namespace velmor
