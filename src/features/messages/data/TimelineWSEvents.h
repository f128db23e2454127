#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// The task-timeline node events of the task socket. Every field is optional: a missing key or
// null gives none, a present key of another JSON type fails the whole value (DecodingError);
// encoding leaves absent fields out. Window bounds stay the strings received.

struct TimelineWSNodeStartedEvent {
    std::optional<QString> event;
    std::optional<QString> type;
    std::optional<QString> taskID;
    std::optional<QString> nodeID;
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
    std::optional<qint64> itemCount;

    static TimelineWSNodeStartedEvent fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TimelineWSNodeStartedEvent&) const = default;
};

struct TimelineWSItemDeltaEvent {
    std::optional<QString> event;
    std::optional<QString> type;
    std::optional<QString> taskID;
    std::optional<QString> nodeID;
    std::optional<QString> delta;

    static TimelineWSItemDeltaEvent fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TimelineWSItemDeltaEvent&) const = default;
};

struct TimelineWSCompletedItem {
    std::optional<qint64> index;
    std::optional<QString> summary;
    std::optional<QString> tag;

    static TimelineWSCompletedItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TimelineWSCompletedItem&) const = default;
};

struct TimelineWSNodeCompletedEvent {
    std::optional<QString> event;
    std::optional<QString> type;
    std::optional<QString> taskID;
    std::optional<QString> nodeID;
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
    std::optional<QString> model;
    std::optional<QList<TimelineWSCompletedItem>> items; // an empty list differs from none

    static TimelineWSNodeCompletedEvent fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TimelineWSNodeCompletedEvent&) const = default;
};

struct TimelineWSNodeFailedEvent {
    std::optional<QString> event;
    std::optional<QString> type;
    std::optional<QString> taskID;
    std::optional<QString> nodeID;
    std::optional<QString> error;

    static TimelineWSNodeFailedEvent fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TimelineWSNodeFailedEvent&) const = default;
};

} // namespace velmor
