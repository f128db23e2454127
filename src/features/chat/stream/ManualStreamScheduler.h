#pragma once

#include "features/chat/stream/StreamScheduler.h"

#include <cstdint>
#include <map>
#include <utility>

namespace velmor {

// A clock that moves only when told to, running the jobs that fall due on the way in time
// order (jobs due at the same moment in the order they were scheduled).
class ManualStreamScheduler final : public StreamScheduler {
public:
    TimePoint now() const override { return m_now; }
    StreamTaskHandle schedule(Duration delay, std::function<void()> job) override;

    // Moves the clock forward by `step`, running every job due by then (also jobs that those
    // jobs schedule within the step).
    void advance(Duration step);
    // Jobs scheduled and neither run nor cancelled.
    int pendingCount() const;

private:
    struct Entry {
        StreamTaskHandle handle;
        std::function<void()> job;
    };
    TimePoint m_now{0};
    std::uint64_t m_sequence = 0;
    std::map<std::pair<TimePoint, std::uint64_t>, Entry> m_jobs;
};

} // namespace velmor
