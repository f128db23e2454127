#include "features/chat/stream/ManualStreamScheduler.h"

namespace velmor {

StreamTaskHandle ManualStreamScheduler::schedule(Duration delay, std::function<void()> job)
{
    StreamTaskHandle handle(std::make_shared<bool>(false));
    const TimePoint due = m_now + std::max(delay, Duration::zero());
    m_jobs.emplace(std::make_pair(due, m_sequence++), Entry{handle, std::move(job)});
    return handle;
}

void ManualStreamScheduler::advance(Duration step)
{
    const TimePoint target = m_now + step;
    while (!m_jobs.empty() && m_jobs.begin()->first.first <= target) {
        auto node = m_jobs.extract(m_jobs.begin());
        m_now = node.key().first;
        if (!node.mapped().handle.isCancelled())
            node.mapped().job();
    }
    m_now = target;
}

int ManualStreamScheduler::pendingCount() const
{
    int count = 0;
    for (const auto& [key, entry] : m_jobs)
        count += entry.handle.isCancelled() ? 0 : 1;
    return count;
}

} // namespace velmor
