#include "features/tasks/domain/TaskTimeline.h"

#include <QCoreApplication>

namespace velmor {

QString timelineEventTitle(const TimelineEventType& type)
{
    static constexpr const char* keys[] = {
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.reasoning"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.chat_message"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.tool_started"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.tool_completed"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.content_generated"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.image_generated"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.video_generated"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.web_search"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.web_content"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.status_changed"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.error"),
        QT_TRANSLATE_NOOP("TimelineEventType", "timeline.event.warning"),
    };
    static_assert(std::size(keys) == std::variant_size_v<TimelineEventType>);
    return QCoreApplication::translate("TimelineEventType", keys[type.index()]);
}

} // namespace velmor
