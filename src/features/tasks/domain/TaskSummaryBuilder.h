#pragma once

// Folds the event stream of one agent task into a live summary and timeline. A shared reference:
// every copy of a thread's state holds the same builder, so what one copy feeds it the others see.
//
// First version: the writable builder's identity and state as the thread state creates it. The
// folding of task events, the published summary and timeline and the read-only builder made from
// a stored task join with the agent-task feature.

#include <QString>

#include <optional>
#include <utility>

namespace velmor {

class TaskSummaryBuilder {
public:
    // A writable builder; without an ID or name those are empty.
    explicit TaskSummaryBuilder(std::optional<QString> taskId = std::nullopt,
                                std::optional<QString> taskName = std::nullopt)
        : m_taskId(std::move(taskId).value_or(QString()))
        , m_taskName(std::move(taskName).value_or(QString()))
    {
    }
    TaskSummaryBuilder(const TaskSummaryBuilder&) = delete;
    TaskSummaryBuilder& operator=(const TaskSummaryBuilder&) = delete;

    const QString& taskId() const { return m_taskId; }
    const QString& taskName() const { return m_taskName; }
    void setTaskName(QString name) { m_taskName = std::move(name); }
    // "created", "running", "completed", "failed" or "cancelled".
    const QString& status() const { return m_status; }
    bool isReadOnly() const { return m_isReadOnly; }

private:
    const QString m_taskId;
    QString m_taskName;
    QString m_status = QStringLiteral("running");
    const bool m_isReadOnly = false;
};

} // namespace velmor
