#include "features/threads/domain/Thread.h"

#include "features/threads/domain/ThreadLoadTracing.h"

#include <algorithm>

namespace velmor {

Thread::Thread()
    : createdAt(QDateTime::currentDateTimeUtc())
    , updatedAt(QDateTime::currentDateTimeUtc())
    , messages(QList<Message>())
    , taskSummaryBuilder(std::make_shared<TaskSummaryBuilder>())
{
}

bool Thread::containsImages() const
{
    const qsizetype count = messages ? messages->size() : 0;

    const std::shared_ptr<ThreadLoadTracing> tracing = ThreadLoadTracing::installed();
    std::optional<QString> traceID;
    if (tracing)
        traceID = tracing->activeTraceID(threadID);
    std::optional<quint64> interval;
    if (traceID) {
        interval = tracing->beginInterval(QStringLiteral("ChatContainsImageScan"), QStringLiteral("mainActor"),
                                          QStringLiteral("messages=") + QString::number(count), *traceID);
    }

    bool result = false;
    if (messages) {
        result = std::any_of(messages->cbegin(), messages->cend(), [](const Message& message) {
            return std::any_of(message.content.cbegin(), message.content.cend(), [](const ContentPart& part) {
                return part.type() == ContentPart::ContentType::image_url;
            });
        });
    }

    if (interval)
        tracing->endInterval(*interval, QStringLiteral("ok"),
                             QStringLiteral("result=") + (result ? QStringLiteral("true") : QStringLiteral("false")));
    return result;
}

} // namespace velmor
