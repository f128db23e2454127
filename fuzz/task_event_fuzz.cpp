// Task events arrive from the socket as JSON objects the service may change at any time: folding
// any sequence of them into a summary never fails, and every object counts as one event.
#include "features/tasks/domain/TaskSummaryBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QList<QJsonObject> events;
    if (document.isObject()) {
        events.append(document.object());
    } else if (document.isArray()) {
        for (const QJsonValue& value : document.array())
            if (value.isObject())
                events.append(value.toObject());
    }

    velmor::TaskSummaryBuilder builder;
    for (const QJsonObject& event : std::as_const(events))
        builder.processEvent(event);
    if (builder.eventCount() != events.size())
        std::abort();
    (void)builder.taskSummary();
    (void)builder.taskTimeline();
    return 0;
}
