// Designated initialisers name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "backend/JSONDecoding.h"
#include "features/tasks/domain/TaskSummary.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace velmor;

namespace {

QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(TaskSummaryJson, EmptyObjectsRoundTripAsEmpty)
{
    EXPECT_EQ(TaskSummary::fromJson({}), TaskSummary{});
    EXPECT_EQ(TaskSummary{}.toJson(), QJsonObject());
    EXPECT_EQ(ContentGroup{}.toJson(), QJsonObject());
    EXPECT_EQ(TaskUsage::fromJson({}), TaskUsage{});
}

TEST(TaskSummaryJson, KeysAndAbsence)
{
    // Each key style as the values write and read it.
    EXPECT_EQ(TaskUsage::fromJson(obj(R"({"prompt_tokens":12})")), TaskUsage{});
    EXPECT_EQ(TaskUsage::fromJson(obj(R"({"promptTokens":12})")).promptTokens, 12);
    EXPECT_EQ(ToolCall::fromJson(obj(R"({"name":"a","created_at":"2025-01-01T00:00:00Z"})")).createAt, std::nullopt);
    EXPECT_TRUE(ToolCall::fromJson(obj(R"({"createAt":"2025-01-01T00:00:00Z"})")).createAt);
    EXPECT_EQ(TaskSummary::fromJson(obj(R"({"toolCalls":{"total":1}})")).toolCalls, std::nullopt);
    EXPECT_EQ(Stats::fromJson(obj(R"({"event_count":5,"content_count":null})")), (Stats{5, std::nullopt, std::nullopt}));
    EXPECT_TRUE((TextContentItem{QStringLiteral("t"), QDateTime::currentDateTimeUtc()}.toJson().contains(QStringLiteral("createdAt"))));

    const ContentGroup group{QStringLiteral("image"), {}, {}, 3, QList<ContentPreviewItem>{{}, {}}, std::nullopt, std::nullopt};
    EXPECT_EQ(ContentGroup::fromJson(group.toJson()), group) << "counts are kept as given";

    // Absent is never equal to empty or false.
    EXPECT_NE((ContentPreviewItem{.webSearchResults = QList<WebSearchResult>()}), ContentPreviewItem{});
    EXPECT_NE((WebSearchResult{.image = QString()}), WebSearchResult{});
    EXPECT_NE((ContentGroup{.hasMore = false}), ContentGroup{});
    EXPECT_NE((Issues{.errors = QList<QString>(), .hasError = false}), (Issues{.errors = QList<QString>()}));
    EXPECT_NE((TaskSummary{.text = TextSection{}}), TaskSummary{});
}

TEST(TaskSummaryJson, WrongKindsFailTheWholeValue)
{
    const QList<std::pair<const char*, std::function<void()>>> table = {
        {"fractional count", [] { Stats::fromJson(obj(R"({"event_count":5.5})")); }},
        {"numeric string", [] { Stats::fromJson(obj(R"({"event_count":"5"})")); }},
        {"status as number", [] { TaskSummary::fromJson(obj(R"({"task":{"status":3}})")); }},
        {"date without zone", [] { TaskInfo::fromJson(obj(R"({"created_at":"2025-01-01T00:00:00"})")); }},
        {"string in search results",
         [] { ContentPreviewItem::fromJson(obj(R"({"web_search_results":["x"]})")); }},
        {"has_more as string", [] { ContentGroup::fromJson(obj(R"({"has_more":"yes"})")); }},
    };
    for (const auto& [name, decode] : table)
        EXPECT_THROW(decode(), DecodingError) << name;

    try {
        TaskInfo::fromJson(obj(R"({"created_at":"2025-01-01T00:00:00"})"));
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.detail(), QStringLiteral("Invalid RFC 3339 date in task summary: 2025-01-01T00:00:00"));
    }
}

TEST(TaskSummaryJson, FullSummaryRoundTrips)
{
    const QJsonObject json = obj(R"({
        "task": {"id": "t", "status": "completed", "created_at": "2025-01-01T00:00:00.500Z"},
        "text": {"items": [{"type": "text", "createdAt": "2025-01-01T00:00:01.000Z"}]},
        "usage": {"points": 3},
        "content": {"total": 1, "groups": [{"type": "note", "items": [{"preview": "p", "web_content_items": [{"text": "x"}]}]}]},
        "tool_calls": {"total": 0, "unique_tools": 0, "tool_calls": []},
        "reasoning": {"processes": [{"id": "r", "created_at": "2025-01-01T00:00:02.000Z"}]},
        "model": {"model": ""},
        "issues": {"errors": [], "has_error": false},
        "stats": {"event_count": 9},
        "unknown": {"ignored": true}
    })");
    const TaskSummary summary = TaskSummary::fromJson(json);
    EXPECT_EQ(summary.task->createdAt->time().msec(), 500);
    EXPECT_EQ(TaskSummary::fromJson(summary.toJson()), summary);
    QJsonObject withoutUnknown = json;
    withoutUnknown.remove(QStringLiteral("unknown"));
    EXPECT_EQ(summary.toJson(), withoutUnknown) << QJsonDocument(summary.toJson()).toJson().toStdString();
}
