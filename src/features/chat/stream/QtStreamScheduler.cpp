#include "features/chat/stream/QtStreamScheduler.h"

#include <QTimer>

namespace velmor {

QtStreamScheduler::QtStreamScheduler()
{
    m_clock.start();
}

StreamScheduler::TimePoint QtStreamScheduler::now() const
{
    return TimePoint(m_clock.nsecsElapsed());
}

StreamTaskHandle QtStreamScheduler::schedule(Duration delay, std::function<void()> job)
{
    auto cancelled = std::make_shared<bool>(false);
    // Rounded up: a throttled publication must never come before its interval is over.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero()));
    QTimer::singleShot(ms, Qt::PreciseTimer, &m_context, [cancelled, job = std::move(job)] {
        if (!*cancelled)
            job();
    });
    return StreamTaskHandle(std::move(cancelled));
}

} // namespace velmor
