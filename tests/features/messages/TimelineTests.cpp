#include "TestJson.h"

#include "backend/JSONDecoding.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/messages/domain/TimelineRefreshCoordinator.h"

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::object;

namespace {

TEST(TimelineEvents, OptionalFieldsAndStrictTypes)
{
    const auto started = TimelineWSNodeStartedEvent::fromJson(object(R"({"node_id": "n1", "task_id": null})"));
    TimelineWSNodeStartedEvent expected;
    expected.nodeID = QStringLiteral("n1");
    EXPECT_EQ(started, expected);
    EXPECT_EQ(started.toJson(), object(R"({"node_id": "n1"})"));
    EXPECT_THROW(TimelineWSNodeStartedEvent::fromJson(object(R"({"item_count": "3"})")), DecodingError);
    EXPECT_THROW(TimelineWSNodeStartedEvent::fromJson(object(R"({"item_count": 2.5})")), DecodingError);

    const auto empty = TimelineWSNodeCompletedEvent::fromJson(object(R"({"items": []})"));
    const auto none = TimelineWSNodeCompletedEvent::fromJson(object(R"({})"));
    EXPECT_NE(empty, none);
    EXPECT_EQ(empty.toJson(), object(R"({"items": []})"));
    const auto completed = TimelineWSNodeCompletedEvent::fromJson(
        object(R"({"items": [{"index": 1, "summary": "s", "tag": "t"}], "window_start": "2024-01-01"})"));
    EXPECT_EQ(TimelineWSNodeCompletedEvent::fromJson(completed.toJson()), completed);
    EXPECT_THROW(TimelineWSNodeFailedEvent::fromJson(object(R"({"error": {"m": 1}})")), DecodingError);
}

TEST(TimelineRefreshCoordinator, TakesOverAndGivesBackTheCallbacks)
{
    auto service = std::make_shared<MessageStreamingService>();
    int previousCalls = 0;
    service->callbacks().onTimelineItemDelta = [&](const QJsonObject&) { ++previousCalls; };
    {
        TimelineRefreshCoordinator coordinator(service);
        QStringList deltas;
        coordinator.onItemDelta = [&](const TimelineWSItemDeltaEvent& e) { deltas << e.delta.value_or("-"); };
        service->callbacks().onTimelineItemDelta(object(R"({"delta": "abc"})"));
        service->callbacks().onTimelineItemDelta(object(R"({"delta": 3})")); // does not decode
        EXPECT_EQ(deltas, QStringList{"abc"});
        EXPECT_EQ(previousCalls, 2);
    }
    service->callbacks().onTimelineItemDelta(object(R"({"delta": "after"})"));
    EXPECT_EQ(previousCalls, 3);
    EXPECT_FALSE(service->callbacks().onTimelineNodeStarted); // none stays none
    EXPECT_FALSE(service->callbacks().onTimelineNodeFailed);
}

} // namespace
