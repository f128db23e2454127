#pragma once

// The client's structured picture of one run of an agent task, as folded from live task events
// or read from the service's stored summary. Every field is optional and absence is a value of
// its own: absent never equals empty text, zero, false or an empty list, and absent fields are
// left out of the JSON form. Decoding is strict: a present value of the wrong JSON kind fails
// the whole value with a DecodingError.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// Timestamps of the JSON form: written as "2024-05-01T12:34:56.789Z"; read by the service's date
// rule (a zone designator is required), anything else failing the decode.
QJsonValue taskSummaryDateToJson(const QDateTime& date);
QDateTime taskSummaryDateFromJson(const QJsonValue& value);

struct TaskUsage {
    std::optional<qint64> promptTokens;
    std::optional<qint64> imageTokens;
    std::optional<qint64> audioTokens;
    std::optional<qint64> cachedTokens;
    std::optional<qint64> completionTokens;
    std::optional<qint64> imageCount;
    std::optional<qint64> audioCount;
    std::optional<qint64> videoCount;
    std::optional<qint64> points;
    std::optional<qint64> pointsBalance;

    bool operator==(const TaskUsage&) const = default;
    static TaskUsage fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct WebSearchResult {
    std::optional<QString> title;
    std::optional<QString> link;
    std::optional<QString> image;
    std::optional<QString> snippet;

    bool operator==(const WebSearchResult&) const = default;
    static WebSearchResult fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct WebContentItem {
    std::optional<QString> text;
    std::optional<QString> preview;

    bool operator==(const WebContentItem&) const = default;
    static WebContentItem fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ContentPreviewItem {
    std::optional<QString> preview;
    std::optional<QString> content;
    std::optional<QString> toolName;
    std::optional<QList<WebSearchResult>> webSearchResults;
    std::optional<QList<WebContentItem>> webContentItems;
    std::optional<QDateTime> createdAt;

    bool operator==(const ContentPreviewItem&) const = default;
    static ContentPreviewItem fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ContentGroup {
    std::optional<QString> type;
    std::optional<QString> label;
    std::optional<QString> emoji;
    std::optional<qint64> count;
    std::optional<QList<ContentPreviewItem>> items;
    std::optional<bool> hasMore;
    std::optional<qint64> extraCount;

    bool operator==(const ContentGroup&) const = default;
    static ContentGroup fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ToolCall {
    std::optional<QString> name;
    std::optional<QDateTime> createAt;

    bool operator==(const ToolCall&) const = default;
    static ToolCall fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct Stats {
    std::optional<qint64> eventCount;
    std::optional<qint64> contentCount;
    std::optional<qint64> toolCallCount;

    bool operator==(const Stats&) const = default;
    static Stats fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct TaskInfo {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<QString> statusText;
    std::optional<QString> statusEmoji;
    std::optional<QString> resultMessage;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;

    bool operator==(const TaskInfo&) const = default;
    static TaskInfo fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct TextContentItem {
    std::optional<QString> type;
    std::optional<QDateTime> createdAt;

    bool operator==(const TextContentItem&) const = default;
    static TextContentItem fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct TextSection {
    std::optional<QList<TextContentItem>> items;

    bool operator==(const TextSection&) const = default;
    static TextSection fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ContentSection {
    std::optional<qint64> total;
    std::optional<QList<ContentGroup>> groups;

    bool operator==(const ContentSection&) const = default;
    static ContentSection fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ToolCallsSection {
    std::optional<qint64> total;
    std::optional<qint64> uniqueTools;
    std::optional<QList<ToolCall>> toolCalls;

    bool operator==(const ToolCallsSection&) const = default;
    static ToolCallsSection fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// One reasoning step; lists of steps are keyed by `id` (two absent ids are the same identity).
struct TaskSummaryReasoningProcess {
    std::optional<QString> id;
    std::optional<QString> text;
    std::optional<QDateTime> createdAt;

    bool operator==(const TaskSummaryReasoningProcess&) const = default;
    static TaskSummaryReasoningProcess fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ReasoningSection {
    std::optional<QString> text;
    std::optional<QList<TaskSummaryReasoningProcess>> processes;

    bool operator==(const ReasoningSection&) const = default;
    static ReasoningSection fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct ModelSection {
    std::optional<QString> model;
    std::optional<QString> reasoning_effort;
    std::optional<QString> verbosity;

    bool operator==(const ModelSection&) const = default;
    static ModelSection fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct Issues {
    std::optional<QList<QString>> errors;
    std::optional<QList<QString>> warnings;
    std::optional<bool> hasError;
    std::optional<bool> hasWarning;

    bool operator==(const Issues&) const = default;
    static Issues fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

struct TaskSummary {
    std::optional<TaskInfo> task;
    std::optional<TaskUsage> usage;
    std::optional<TextSection> text;
    std::optional<ContentSection> content;
    std::optional<ToolCallsSection> toolCalls;
    std::optional<ReasoningSection> reasoning;
    std::optional<ModelSection> model;
    std::optional<Issues> issues;
    std::optional<Stats> stats;

    bool operator==(const TaskSummary&) const = default;
    static TaskSummary fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

} // namespace velmor
