#pragma once

#include "features/tasks/domain/TaskSummary.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// One task of a thread as the thread task list holds it; `summary` is absent when the service
// kept none or its stored form did not decode.
struct JobTask {
    std::optional<QString> taskID;
    std::optional<QString> status;
    std::optional<QString> taskName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<TaskSummary> summary;
};

} // namespace velmor
