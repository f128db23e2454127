#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// The agent task attached to a thread.
//
// The task's structured summary (`summary`, a `TaskSummary`) joins this record with the
// agent-task feature, which brings that type; until then the record carries the task's identity,
// state and times only.
struct ThreadTaskInfo {
    std::optional<QString> taskId;
    std::optional<QString> status;
    std::optional<QString> taskName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;

    bool operator==(const ThreadTaskInfo&) const = default;
};

} // namespace velmor
