#pragma once

// The service's JSON form of a stored task summary (the "summary" member of each task of a
// thread). Strict: a present value of the wrong kind fails the whole summary. Only the three
// dates of "task" are dates here (a zone designator is required); every other timestamp is kept
// as text and read by the conversion, where an unreadable one becomes an absent date.

#include "features/tasks/domain/TaskSummary.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

struct TaskUsageResponse {
    std::optional<qint64> prompt_tokens, image_tokens, audio_tokens, cached_tokens, completion_tokens, image_count,
        audio_count, video_count, points, points_balance;
    bool operator==(const TaskUsageResponse&) const = default;
    static TaskUsageResponse fromJson(const QJsonObject& object);
};

struct TextContentItemResponse {
    std::optional<QString> type;
    std::optional<QString> created_at;
    bool operator==(const TextContentItemResponse&) const = default;
    static TextContentItemResponse fromJson(const QJsonObject& object);
};

struct TextSectionResponse {
    std::optional<QList<TextContentItemResponse>> items;
    bool operator==(const TextSectionResponse&) const = default;
    static TextSectionResponse fromJson(const QJsonObject& object);
};

struct ContentPreviewItemResponse {
    std::optional<QString> preview;
    std::optional<QString> content;
    std::optional<QString> toolName;
    std::optional<QList<WebSearchResult>> webSearchResults;
    std::optional<QList<WebContentItem>> webContentItems;
    std::optional<QString> createdAt;
    bool operator==(const ContentPreviewItemResponse&) const = default;
    static ContentPreviewItemResponse fromJson(const QJsonObject& object);
};

struct ContentGroupResponse {
    std::optional<QString> type;
    std::optional<QString> label;
    std::optional<QString> emoji;
    std::optional<qint64> count;
    std::optional<QList<ContentPreviewItemResponse>> items;
    std::optional<bool> hasMore;
    std::optional<qint64> extraCount;
    bool operator==(const ContentGroupResponse&) const = default;
    static ContentGroupResponse fromJson(const QJsonObject& object);
};

struct ContentSectionResponse {
    std::optional<qint64> total;
    std::optional<QList<ContentGroupResponse>> groups;
    bool operator==(const ContentSectionResponse&) const = default;
    static ContentSectionResponse fromJson(const QJsonObject& object);
};

struct ToolCallResponse {
    std::optional<QString> name;
    std::optional<QString> created_at;
    bool operator==(const ToolCallResponse&) const = default;
    static ToolCallResponse fromJson(const QJsonObject& object);
};

struct ToolCallsSectionResponse {
    std::optional<qint64> total;
    std::optional<qint64> unique_tools;
    std::optional<QList<ToolCallResponse>> tool_calls;
    bool operator==(const ToolCallsSectionResponse&) const = default;
    static ToolCallsSectionResponse fromJson(const QJsonObject& object);
};

struct TaskSummaryReasoningProcessResponse {
    std::optional<QString> id;
    std::optional<QString> text;
    std::optional<QString> createdAt;
    bool operator==(const TaskSummaryReasoningProcessResponse&) const = default;
    static TaskSummaryReasoningProcessResponse fromJson(const QJsonObject& object);
};

struct ReasoningSectionResponse {
    std::optional<QString> text;
    std::optional<QList<TaskSummaryReasoningProcessResponse>> processes;
    bool operator==(const ReasoningSectionResponse&) const = default;
    static ReasoningSectionResponse fromJson(const QJsonObject& object);
};

struct TaskSummaryResponse {
    std::optional<TaskInfo> task;
    std::optional<TaskUsageResponse> usage;
    std::optional<TextSectionResponse> text;
    std::optional<ContentSectionResponse> content;
    std::optional<ToolCallsSectionResponse> tool_calls;
    std::optional<ReasoningSectionResponse> reasoning;
    std::optional<ModelSection> model;
    std::optional<Issues> issues;
    std::optional<Stats> stats;
    bool operator==(const TaskSummaryResponse&) const = default;
    static TaskSummaryResponse fromJson(const QJsonObject& object);

    // Throws DecodingError (also for text that is no JSON object).
    static TaskSummaryResponse decode(QByteArrayView json);
    // The domain summary; adds, defaults and drops nothing.
    TaskSummary toTaskSummary() const;
};

TextSection makeTextSection(const TextSectionResponse& response);
ContentSection makeContentSection(const ContentSectionResponse& response);
ToolCallsSection makeToolCallsSection(const ToolCallsSectionResponse& response);
ReasoningSection makeReasoningSection(const ReasoningSectionResponse& response);

// A task's stored summary: the bytes as a summary object, else as a JSON string holding the
// summary's text; none when neither decodes.
std::optional<TaskSummary> decodeStoredTaskSummary(QByteArrayView json);

} // namespace velmor
