#include "features/tasks/data/TaskSummaryResponse.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

namespace velmor {

namespace {

std::optional<QDateTime> parsedDate(const std::optional<QString>& text)
{
    return parseServerDate(text, false);
}

template<class T, class Out, class F>
std::optional<QList<Out>> mapList(const std::optional<QList<T>>& list, F&& convert)
{
    if (!list)
        return std::nullopt;
    QList<Out> out;
    out.reserve(list->size());
    for (const T& element : *list)
        out.append(convert(element));
    return out;
}

} // namespace

TaskUsageResponse TaskUsageResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("prompt_tokens"), d.optionalInt("image_tokens"),      d.optionalInt("audio_tokens"),
            d.optionalInt("cached_tokens"), d.optionalInt("completion_tokens"), d.optionalInt("image_count"),
            d.optionalInt("audio_count"),   d.optionalInt("video_count"),       d.optionalInt("points"),
            d.optionalInt("points_balance")};
}

TextContentItemResponse TextContentItemResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("type"), d.optionalString("created_at")};
}

TextSectionResponse TextSectionResponse::fromJson(const QJsonObject& object)
{
    return {JsonDecoder(object).optionalArray<TextContentItemResponse>("items")};
}

ContentPreviewItemResponse ContentPreviewItemResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("preview"),
            d.optionalString("content"),
            d.optionalString("tool_name"),
            d.optionalArray<WebSearchResult>("web_search_results"),
            d.optionalArray<WebContentItem>("web_content_items"),
            d.optionalString("created_at")};
}

ContentGroupResponse ContentGroupResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("type"),   d.optionalString("label"),
            d.optionalString("emoji"),  d.optionalInt("count"),
            d.optionalArray<ContentPreviewItemResponse>("items"), d.optionalBool("has_more"),
            d.optionalInt("extra_count")};
}

ContentSectionResponse ContentSectionResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("total"), d.optionalArray<ContentGroupResponse>("groups")};
}

ToolCallResponse ToolCallResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("name"), d.optionalString("created_at")};
}

ToolCallsSectionResponse ToolCallsSectionResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("total"), d.optionalInt("unique_tools"), d.optionalArray<ToolCallResponse>("tool_calls")};
}

TaskSummaryReasoningProcessResponse TaskSummaryReasoningProcessResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("id"), d.optionalString("text"), d.optionalString("created_at")};
}

ReasoningSectionResponse ReasoningSectionResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("text"), d.optionalArray<TaskSummaryReasoningProcessResponse>("processes")};
}

TaskSummaryResponse TaskSummaryResponse::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    TaskSummaryResponse r;
    r.task = d.decodeIfPresent<TaskInfo>("task");
    r.usage = d.decodeIfPresent<TaskUsageResponse>("usage");
    r.text = d.decodeIfPresent<TextSectionResponse>("text");
    r.content = d.decodeIfPresent<ContentSectionResponse>("content");
    r.tool_calls = d.decodeIfPresent<ToolCallsSectionResponse>("tool_calls");
    r.reasoning = d.decodeIfPresent<ReasoningSectionResponse>("reasoning");
    r.model = d.decodeIfPresent<ModelSection>("model");
    r.issues = d.decodeIfPresent<Issues>("issues");
    r.stats = d.decodeIfPresent<Stats>("stats");
    return r;
}

TaskSummaryResponse TaskSummaryResponse::decode(QByteArrayView json)
{
    return decodeJson<TaskSummaryResponse>(json);
}

TextSection makeTextSection(const TextSectionResponse& response)
{
    return {mapList<TextContentItemResponse, TextContentItem>(
        response.items, [](const auto& i) { return TextContentItem{i.type, parsedDate(i.created_at)}; })};
}

ContentSection makeContentSection(const ContentSectionResponse& response)
{
    return {response.total, mapList<ContentGroupResponse, ContentGroup>(response.groups, [](const auto& g) {
                return ContentGroup{g.type,
                                    g.label,
                                    g.emoji,
                                    g.count,
                                    mapList<ContentPreviewItemResponse, ContentPreviewItem>(
                                        g.items,
                                        [](const auto& i) {
                                            return ContentPreviewItem{i.preview,          i.content,
                                                                      i.toolName,         i.webSearchResults,
                                                                      i.webContentItems, parsedDate(i.createdAt)};
                                        }),
                                    g.hasMore,
                                    g.extraCount};
            })};
}

ToolCallsSection makeToolCallsSection(const ToolCallsSectionResponse& response)
{
    return {response.total, response.unique_tools,
            mapList<ToolCallResponse, ToolCall>(
                response.tool_calls, [](const auto& c) { return ToolCall{c.name, parsedDate(c.created_at)}; })};
}

ReasoningSection makeReasoningSection(const ReasoningSectionResponse& response)
{
    return {response.text,
            mapList<TaskSummaryReasoningProcessResponse, TaskSummaryReasoningProcess>(
                response.processes,
                [](const auto& p) { return TaskSummaryReasoningProcess{p.id, p.text, parsedDate(p.createdAt)}; })};
}

TaskSummary TaskSummaryResponse::toTaskSummary() const
{
    TaskSummary s;
    s.task = task;
    if (usage)
        s.usage = TaskUsage{usage->prompt_tokens, usage->image_tokens, usage->audio_tokens,  usage->cached_tokens,
                            usage->completion_tokens, usage->image_count, usage->audio_count, usage->video_count,
                            usage->points, usage->points_balance};
    if (text)
        s.text = makeTextSection(*text);
    if (content)
        s.content = makeContentSection(*content);
    if (tool_calls)
        s.toolCalls = makeToolCallsSection(*tool_calls);
    if (reasoning)
        s.reasoning = makeReasoningSection(*reasoning);
    s.model = model;
    s.issues = issues;
    s.stats = stats;
    return s;
}

std::optional<TaskSummary> decodeStoredTaskSummary(QByteArrayView json)
{
    try {
        return TaskSummaryResponse::decode(json).toTaskSummary();
    } catch (const DecodingError&) {
    }
    // Some tasks keep the summary as a JSON string holding its text.
    try {
        const QString inner = decodeJson<QString>(json);
        return TaskSummaryResponse::decode(inner.toUtf8()).toTaskSummary();
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace velmor
