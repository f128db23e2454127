#pragma once

#include "features/workspace/domain/ComputerUseInstruction.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// Where an instruction runs: the thread that asked, its project and the project's folder.
struct ComputerUseExecutionContext {
    QString threadID;
    std::optional<QString> projectID;
    std::optional<QString> workspaceFolder;
};

enum class ComputerUseExecutionStatus { success, failed, unsupported, confirmationRequired, invalidInstruction };

QString toString(ComputerUseExecutionStatus status);

struct ComputerUseExecutionResult {
    QString executionKey;
    ComputerUseExecutionStatus status = ComputerUseExecutionStatus::failed;
    std::optional<QString> summary;
    std::optional<QString> error;
    bool operator==(const ComputerUseExecutionResult&) const = default;
};

// Carries out the computer-use instructions of replies. The chat holds one optionally; without
// one, queued instructions are reported as not run.
class ComputerUseExecutor {
public:
    virtual ~ComputerUseExecutor() = default;
    // Returns a result for every outcome, refusals and failures included; never throws.
    virtual QCoro::Task<ComputerUseExecutionResult> execute(ComputerUseInstruction instruction, QString executionKey,
                                                            ComputerUseExecutionContext context) = 0;
};

// The text of the follow-up message that reports one run's results, in run order:
// {"results": [{"execution_key", "status", "summary"?, "error"?}]}, compact.
QString computerUseResultsPayload(const QList<ComputerUseExecutionResult>& results);

} // namespace velmor
