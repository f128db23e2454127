#include "features/messages/data/TimelineWSEvents.h"

#include "backend/JSONDecoding.h"

namespace velmor {

TimelineWSNodeStartedEvent TimelineWSNodeStartedEvent::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalString("event"), d.optionalString("type"),        d.optionalString("task_id"),
            d.optionalString("node_id"), d.optionalString("window_start"), d.optionalString("window_end"),
            d.optionalInt("item_count")};
}

QJsonObject TimelineWSNodeStartedEvent::toJson() const
{
    return JsonWriter()
        .set("event", event)
        .set("type", type)
        .set("task_id", taskID)
        .set("node_id", nodeID)
        .set("window_start", windowStart)
        .set("window_end", windowEnd)
        .set("item_count", itemCount)
        .object();
}

TimelineWSItemDeltaEvent TimelineWSItemDeltaEvent::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalString("event"), d.optionalString("type"), d.optionalString("task_id"),
            d.optionalString("node_id"), d.optionalString("delta")};
}

QJsonObject TimelineWSItemDeltaEvent::toJson() const
{
    return JsonWriter()
        .set("event", event)
        .set("type", type)
        .set("task_id", taskID)
        .set("node_id", nodeID)
        .set("delta", delta)
        .object();
}

TimelineWSCompletedItem TimelineWSCompletedItem::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalInt("index"), d.optionalString("summary"), d.optionalString("tag")};
}

QJsonObject TimelineWSCompletedItem::toJson() const
{
    return JsonWriter().set("index", index).set("summary", summary).set("tag", tag).object();
}

TimelineWSNodeCompletedEvent TimelineWSNodeCompletedEvent::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalString("event"),        d.optionalString("type"),       d.optionalString("task_id"),
            d.optionalString("node_id"),      d.optionalString("window_start"), d.optionalString("window_end"),
            d.optionalString("model"),        d.optionalArray<TimelineWSCompletedItem>("items")};
}

QJsonObject TimelineWSNodeCompletedEvent::toJson() const
{
    return JsonWriter()
        .set("event", event)
        .set("type", type)
        .set("task_id", taskID)
        .set("node_id", nodeID)
        .set("window_start", windowStart)
        .set("window_end", windowEnd)
        .set("model", model)
        .set("items", items)
        .object();
}

TimelineWSNodeFailedEvent TimelineWSNodeFailedEvent::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalString("event"), d.optionalString("type"), d.optionalString("task_id"),
            d.optionalString("node_id"), d.optionalString("error")};
}

QJsonObject TimelineWSNodeFailedEvent::toJson() const
{
    return JsonWriter()
        .set("event", event)
        .set("type", type)
        .set("task_id", taskID)
        .set("node_id", nodeID)
        .set("error", error)
        .object();
}

} // namespace velmor
