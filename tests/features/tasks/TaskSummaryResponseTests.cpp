#include "backend/JSONDecoding.h"
#include "features/tasks/data/TaskSummaryResponse.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmor;

TEST(TaskSummaryResponse, ConvertsTheServiceForm)
{
    const QByteArray json = R"({
        "task": {"id": "t", "status": "completed", "completed_at": "2025-01-01T00:00:05+0000"},
        "usage": {"prompt_tokens": 12, "points": null},
        "text": {"items": []},
        "content": {"total": 5, "groups": [{"type": "hologram", "count": 3, "items": [
            {"tool_name": "x", "created_at": "2025-01-01T00:00:01Z", "web_search_results": [{"title": "a"}]}]}]},
        "tool_calls": {"total": 1, "tool_calls": [{"name": "n", "created_at": "2025-01-01T00:00:00"}]},
        "reasoning": {"text": "r"},
        "unknown": [1, 2]
    })";
    const TaskSummary s = TaskSummaryResponse::decode(json).toTaskSummary();
    EXPECT_EQ(s.task->completedAt, QDateTime(QDate(2025, 1, 1), QTime(0, 0, 5), Qt::UTC));
    EXPECT_EQ(s.usage, (TaskUsage{12, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(s.text->items, QList<TextContentItem>()) << "an empty list stays a list";
    const ContentGroup& group = s.content->groups->first();
    EXPECT_EQ(group.type, QStringLiteral("hologram"));
    EXPECT_EQ(group.count, 3);
    EXPECT_EQ(group.items->first().createdAt, QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1), Qt::UTC));
    EXPECT_EQ(group.items->first().webSearchResults->first().title, QStringLiteral("a"));
    EXPECT_EQ(s.toolCalls->toolCalls->first(), (ToolCall{QStringLiteral("n"), std::nullopt}))
        << "a timestamp text without zone is only an absent date";
    EXPECT_FALSE(s.toolCalls->uniqueTools);
    EXPECT_FALSE(s.reasoning->processes);
    EXPECT_FALSE(s.model);

    EXPECT_EQ(TaskSummaryResponse::decode("{}").toTaskSummary(), TaskSummary{});
    EXPECT_EQ(TaskSummaryResponse::decode(R"({"text":{}})").toTaskSummary().text, TextSection{});
}

TEST(TaskSummaryResponse, FailsWholeOnWrongKinds)
{
    const char* broken[] = {
        R"({"usage": {"points": 1.5}})",
        R"({"usage": {"points": "1"}})",
        R"({"task": {"created_at": "2025-01-01T00:00:00"}})",
        R"({"content": {"groups": [1]}})",
        R"({"content": {"groups": [{"has_more": "no"}]}})",
        R"([])",
    };
    for (const char* json : broken) {
        EXPECT_THROW(TaskSummaryResponse::decode(json), DecodingError) << json;
        EXPECT_FALSE(decodeStoredTaskSummary(json)) << json;
    }
}

TEST(TaskSummaryResponse, StoredSummaryMayBeAJsonString)
{
    EXPECT_EQ(decodeStoredTaskSummary(R"("{\"stats\":{\"event_count\":4}}")")->stats, (Stats{4, std::nullopt, std::nullopt}));
    EXPECT_EQ(decodeStoredTaskSummary(R"({"stats":{"event_count":4}})")->stats->eventCount, 4);
    EXPECT_FALSE(decodeStoredTaskSummary("not json"));
}
