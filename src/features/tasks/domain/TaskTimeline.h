#pragma once

// A task's timeline: the things that happened during one run, each a typed event with its time.
// In memory only (no JSON form). Events are kept in the order their producer made them; readers
// that need time order sort a copy.

#include "features/tasks/domain/TaskSummary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace velmor {

namespace timeline {
struct Reasoning {
    QString text;
    bool operator==(const Reasoning&) const = default;
};
struct TextOutput {
    QString type;
    bool operator==(const TextOutput&) const = default;
};
// The call's arguments take no part in equality: two starts of the same tool are the same event kind.
struct ToolCallStarted {
    QString name;
    std::optional<QJsonObject> arguments;
    bool operator==(const ToolCallStarted& other) const { return name == other.name; }
};
struct ToolCallCompleted {
    QString name;
    bool operator==(const ToolCallCompleted&) const = default;
};
struct ContentGenerated {
    QString type;
    std::optional<QString> toolName;
    std::optional<QString> preview;
    bool operator==(const ContentGenerated&) const = default;
};
struct ImageGenerated {
    std::optional<QString> toolName;
    std::optional<QString> preview;
    bool operator==(const ImageGenerated&) const = default;
};
struct VideoGenerated {
    std::optional<QString> toolName;
    std::optional<QString> preview;
    bool operator==(const VideoGenerated&) const = default;
};
struct WebSearchCompleted {
    std::optional<QString> toolName;
    QList<WebSearchResult> results;
    bool operator==(const WebSearchCompleted&) const = default;
};
struct WebContentFetched {
    std::optional<QString> toolName;
    QList<WebContentItem> items;
    bool operator==(const WebContentFetched&) const = default;
};
struct StatusChanged {
    QString from;
    QString to;
    bool operator==(const StatusChanged&) const = default;
};
struct Error {
    QString message;
    bool operator==(const Error&) const = default;
};
struct Warning {
    QString message;
    bool operator==(const Warning&) const = default;
};
} // namespace timeline

// One of the twelve kinds of timeline event with its payload; equal only when of the same kind.
using TimelineEventType =
    std::variant<timeline::Reasoning, timeline::TextOutput, timeline::ToolCallStarted, timeline::ToolCallCompleted,
                 timeline::ContentGenerated, timeline::ImageGenerated, timeline::VideoGenerated,
                 timeline::WebSearchCompleted, timeline::WebContentFetched, timeline::StatusChanged, timeline::Error,
                 timeline::Warning>;

// The localised name of the event's kind ("timeline.event.…" keys; the key itself when untranslated).
QString timelineEventTitle(const TimelineEventType& type);

struct TimelineEvent {
    QString id;
    QDateTime timestamp;
    TimelineEventType eventType;

    bool operator==(const TimelineEvent&) const = default;
};

struct TaskTimeline {
    QList<TimelineEvent> events;

    bool operator==(const TaskTimeline&) const = default;
};

} // namespace velmor
