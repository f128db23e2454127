#pragma once

#include "features/tasks/domain/JobTask.h"
#include "features/tasks/domain/TaskSummary.h"
#include "features/tasks/domain/TaskTimeline.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <variant>

namespace velmor {

// Folds the event stream of one agent task into a live summary and timeline. A shared reference:
// every copy of a thread's state holds the same builder, so what one copy feeds it the others see.
//
// Events are read leniently (a missing or ill-typed key counts as absent, unreadable dates become
// now) and applied one at a time in the order given, without any task id check. Each event that
// changes the state rebuilds and publishes the whole summary, then the whole timeline. A builder
// made from a stored task is read-only: it refuses every event.
class TaskSummaryBuilder final : public QObject {
    Q_OBJECT
public:
    // A writable builder; without an ID or name those are empty.
    explicit TaskSummaryBuilder(std::optional<QString> taskId = std::nullopt,
                                std::optional<QString> taskName = std::nullopt);
    // A read-only builder showing a stored task.
    explicit TaskSummaryBuilder(const JobTask& job);
    TaskSummaryBuilder(const TaskSummaryBuilder&) = delete;
    TaskSummaryBuilder& operator=(const TaskSummaryBuilder&) = delete;

    // The single entry point for live events.
    void processEvent(const QJsonObject& event);

    const TaskSummary& taskSummary() const { return m_taskSummary; }
    const std::optional<TaskTimeline>& taskTimeline() const { return m_taskTimeline; }

    const QString& taskId() const { return m_taskId; }
    const QString& taskName() const { return m_taskName; }
    void setTaskName(QString name) { m_taskName = std::move(name); }
    // "created", "running", "completed", "failed" or "cancelled".
    const QString& status() const { return m_status; }
    bool isReadOnly() const { return m_isReadOnly; }
    qint64 eventCount() const { return m_eventCount; }
    int rawEventCount() const { return int(m_rawEvents.size()); }

    // Cuts trimmed text to `limit` user-perceived characters, the last three of a cut text being "...".
    static QString truncated(const QString& text, int limit);

signals:
    void taskSummaryChanged();
    void taskTimelineChanged();

private:
    // What a content record holds: nothing, the payload as received, or parsed web results.
    using RecordContent = std::variant<std::monostate, QJsonValue, QList<WebSearchResult>, QList<WebContentItem>>;
    struct ContentRecord {
        QString type;
        RecordContent content;
        std::optional<QString> toolName;
        QDateTime createdAt;
    };
    struct ToolCallRecord {
        QString name;
        QDateTime createdAt;
    };
    struct RawTimelineEvent {
        QDateTime timestamp;
        QString eventType;
        QJsonObject data;
    };

    void loadStoredTask(const TaskSummary& summary);

    void handleContentCompleted(const QJsonObject& event);
    void handleToolCall(const QJsonObject& event);
    void handleReasoningDelta(const QJsonObject& event);
    void handleReasoningDone();
    void handleOutputTextDone(const QJsonObject& event);
    void handleModel(const QJsonObject& event);
    void handleUsage(const QJsonObject& event);
    void handleIssue(const QJsonObject& event, const QString& key, QList<QString>& target);
    void handleTaskCreated(const QJsonObject& event);
    void handleTaskStarted(const QJsonObject& event);
    void handleTaskCompleted(const QJsonObject& event);
    void handleTaskFailed(const QJsonObject& event);
    void handleTaskCancelled(const QJsonObject& event);

    void updateSummary();

    // The summary alone, without rebuilding the timeline.

    void refreshSummary();
    void updateTimeline();
    void appendEventTimeline(QList<TimelineEvent>& events) const;
    void appendRecordTimeline(QList<TimelineEvent>& events) const;
    std::optional<QDateTime> latestRecordDate() const;
    TaskInfo makeTaskInfo() const;
    std::optional<TaskUsage> makeUsage() const;
    ContentSection makeContentSection() const;
    ContentPreviewItem makeContentPreviewItem(const QString& type, const ContentRecord& record) const;
    ToolCallsSection makeToolCallsSection() const;
    ReasoningSection makeReasoningSection() const;
    static QString makePreviewText(const QString& type, const RecordContent& content);
    TaskSummary defaultSummary() const;

    TaskSummary m_taskSummary;
    std::optional<TaskTimeline> m_taskTimeline;
    QList<RawTimelineEvent> m_rawEvents;
    const QString m_taskId;
    QString m_taskName;
    QList<ToolCallRecord> m_toolCallRecords;
    QList<ContentRecord> m_contentRecords;
    QList<TextContentItem> m_textContentItems;
    QString m_reasoningText;
    QString m_reasoningSegment;
    QList<TaskSummaryReasoningProcess> m_reasoningProcesses;
    QList<QString> m_errors;
    QList<QString> m_warnings;
    std::optional<QString> m_modelName;
    std::optional<QString> m_reasoningEffort;
    std::optional<QString> m_verbosity;
    std::optional<qint64> m_promptTokens, m_imageTokens, m_audioTokens, m_cachedTokens, m_completionTokens,
        m_imageCount, m_audioCount, m_videoCount, m_points, m_pointsBalance;
    qint64 m_eventCount = 0;
    std::optional<QString> m_resultMessage;
    QString m_status = QStringLiteral("running");
    std::optional<QDateTime> m_taskCreatedAt, m_taskStartedAt, m_taskCompletedAt;
    const bool m_isReadOnly = false;
};

} // namespace velmor
