#include "features/tasks/domain/TaskSummary.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

namespace velmor {

QJsonValue taskSummaryDateToJson(const QDateTime& date)
{
    return formatServerDate(date);
}

QDateTime taskSummaryDateFromJson(const QJsonValue& value)
{
    const QString text = readJson<QString>(value);
    if (auto date = parseServerDate(text, false))
        return *date;
    throw DecodingError::dataCorrupted(QStringLiteral("Invalid RFC 3339 date in task summary: ") + text);
}

namespace {

std::optional<QDateTime> optionalDate(const JsonDecoder& d, QAnyStringView key)
{
    const QJsonValue v = d.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    try {
        return taskSummaryDateFromJson(v);
    } catch (DecodingError& e) {
        e.prependKey(key);
        throw;
    }
}

std::optional<QJsonValue> dateJson(const std::optional<QDateTime>& date)
{
    if (!date)
        return std::nullopt;
    return taskSummaryDateToJson(*date);
}

} // namespace

TaskUsage TaskUsage::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("promptTokens"), d.optionalInt("imageTokens"), d.optionalInt("audioTokens"),
            d.optionalInt("cachedTokens"), d.optionalInt("completionTokens"), d.optionalInt("imageCount"),
            d.optionalInt("audioCount"), d.optionalInt("videoCount"), d.optionalInt("points"),
            d.optionalInt("pointsBalance")};
}

QJsonObject TaskUsage::toJson() const
{
    return JsonWriter()
        .set("promptTokens", promptTokens)
        .set("imageTokens", imageTokens)
        .set("audioTokens", audioTokens)
        .set("cachedTokens", cachedTokens)
        .set("completionTokens", completionTokens)
        .set("imageCount", imageCount)
        .set("audioCount", audioCount)
        .set("videoCount", videoCount)
        .set("points", points)
        .set("pointsBalance", pointsBalance)
        .object();
}

WebSearchResult WebSearchResult::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("title"), d.optionalString("link"), d.optionalString("image"), d.optionalString("snippet")};
}

QJsonObject WebSearchResult::toJson() const
{
    return JsonWriter().set("title", title).set("link", link).set("image", image).set("snippet", snippet).object();
}

WebContentItem WebContentItem::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("text"), d.optionalString("preview")};
}

QJsonObject WebContentItem::toJson() const
{
    return JsonWriter().set("text", text).set("preview", preview).object();
}

ContentPreviewItem ContentPreviewItem::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("preview"),
            d.optionalString("content"),
            d.optionalString("tool_name"),
            d.optionalArray<WebSearchResult>("web_search_results"),
            d.optionalArray<WebContentItem>("web_content_items"),
            optionalDate(d, "created_at")};
}

QJsonObject ContentPreviewItem::toJson() const
{
    return JsonWriter()
        .set("preview", preview)
        .set("content", content)
        .set("tool_name", toolName)
        .set("web_search_results", webSearchResults)
        .set("web_content_items", webContentItems)
        .set("created_at", dateJson(createdAt))
        .object();
}

ContentGroup ContentGroup::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("type"),  d.optionalString("label"),   d.optionalString("emoji"),
            d.optionalInt("count"),    d.optionalArray<ContentPreviewItem>("items"),
            d.optionalBool("has_more"), d.optionalInt("extra_count")};
}

QJsonObject ContentGroup::toJson() const
{
    return JsonWriter()
        .set("type", type)
        .set("label", label)
        .set("emoji", emoji)
        .set("count", count)
        .set("items", items)
        .set("has_more", hasMore)
        .set("extra_count", extraCount)
        .object();
}

ToolCall ToolCall::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("name"), optionalDate(d, "createAt")};
}

QJsonObject ToolCall::toJson() const
{
    return JsonWriter().set("name", name).set("createAt", dateJson(createAt)).object();
}

Stats Stats::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("event_count"), d.optionalInt("content_count"), d.optionalInt("tool_call_count")};
}

QJsonObject Stats::toJson() const
{
    return JsonWriter()
        .set("event_count", eventCount)
        .set("content_count", contentCount)
        .set("tool_call_count", toolCallCount)
        .object();
}

TaskInfo TaskInfo::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("id"),
            d.optionalString("name"),
            d.optionalString("status"),
            d.optionalString("status_text"),
            d.optionalString("status_emoji"),
            d.optionalString("result_message"),
            optionalDate(d, "created_at"),
            optionalDate(d, "started_at"),
            optionalDate(d, "completed_at")};
}

QJsonObject TaskInfo::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("status", status)
        .set("status_text", statusText)
        .set("status_emoji", statusEmoji)
        .set("result_message", resultMessage)
        .set("created_at", dateJson(createdAt))
        .set("started_at", dateJson(startedAt))
        .set("completed_at", dateJson(completedAt))
        .object();
}

TextContentItem TextContentItem::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("type"), optionalDate(d, "createdAt")};
}

QJsonObject TextContentItem::toJson() const
{
    return JsonWriter().set("type", type).set("createdAt", dateJson(createdAt)).object();
}

TextSection TextSection::fromJson(const QJsonObject& object)
{
    return {JsonDecoder(object).optionalArray<TextContentItem>("items")};
}

QJsonObject TextSection::toJson() const
{
    return JsonWriter().set("items", items).object();
}

ContentSection ContentSection::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("total"), d.optionalArray<ContentGroup>("groups")};
}

QJsonObject ContentSection::toJson() const
{
    return JsonWriter().set("total", total).set("groups", groups).object();
}

ToolCallsSection ToolCallsSection::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalInt("total"), d.optionalInt("unique_tools"), d.optionalArray<ToolCall>("tool_calls")};
}

QJsonObject ToolCallsSection::toJson() const
{
    return JsonWriter().set("total", total).set("unique_tools", uniqueTools).set("tool_calls", toolCalls).object();
}

TaskSummaryReasoningProcess TaskSummaryReasoningProcess::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("id"), d.optionalString("text"), optionalDate(d, "created_at")};
}

QJsonObject TaskSummaryReasoningProcess::toJson() const
{
    return JsonWriter().set("id", id).set("text", text).set("created_at", dateJson(createdAt)).object();
}

ReasoningSection ReasoningSection::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("text"), d.optionalArray<TaskSummaryReasoningProcess>("processes")};
}

QJsonObject ReasoningSection::toJson() const
{
    return JsonWriter().set("text", text).set("processes", processes).object();
}

ModelSection ModelSection::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalString("model"), d.optionalString("reasoning_effort"), d.optionalString("verbosity")};
}

QJsonObject ModelSection::toJson() const
{
    return JsonWriter().set("model", model).set("reasoning_effort", reasoning_effort).set("verbosity", verbosity).object();
}

Issues Issues::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    return {d.optionalArray<QString>("errors"), d.optionalArray<QString>("warnings"), d.optionalBool("has_error"),
            d.optionalBool("has_warning")};
}

QJsonObject Issues::toJson() const
{
    return JsonWriter()
        .set("errors", errors)
        .set("warnings", warnings)
        .set("has_error", hasError)
        .set("has_warning", hasWarning)
        .object();
}

TaskSummary TaskSummary::fromJson(const QJsonObject& object)
{
    JsonDecoder d(object);
    TaskSummary s;
    s.task = d.decodeIfPresent<TaskInfo>("task");
    s.text = d.decodeIfPresent<TextSection>("text");
    s.usage = d.decodeIfPresent<TaskUsage>("usage");
    s.content = d.decodeIfPresent<ContentSection>("content");
    s.toolCalls = d.decodeIfPresent<ToolCallsSection>("tool_calls");
    s.reasoning = d.decodeIfPresent<ReasoningSection>("reasoning");
    s.model = d.decodeIfPresent<ModelSection>("model");
    s.issues = d.decodeIfPresent<Issues>("issues");
    s.stats = d.decodeIfPresent<Stats>("stats");
    return s;
}

QJsonObject TaskSummary::toJson() const
{
    return JsonWriter()
        .set("task", task)
        .set("text", text)
        .set("usage", usage)
        .set("content", content)
        .set("tool_calls", toolCalls)
        .set("reasoning", reasoning)
        .set("model", model)
        .set("issues", issues)
        .set("stats", stats)
        .object();
}

} // namespace velmor
