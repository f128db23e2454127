#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velmor {

// A pending delayed job of the stream presentation. Cancelling is idempotent and safe after the
// job ran; a cancelled job never runs. Copies share the one job.
class StreamTaskHandle {
public:
    StreamTaskHandle() = default;
    explicit StreamTaskHandle(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}

    void cancel() const
    {
        if (m_cancelled)
            *m_cancelled = true;
    }
    bool isCancelled() const { return m_cancelled && *m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled;
};

// The clock and timer the stream presentation reads and sleeps on. Injected so that the throttle
// can be driven deterministically (tests, benchmarks) and by a real timer in the program.
// Everything runs on the thread that owns the scheduler.
class StreamScheduler {
public:
    using Duration = std::chrono::nanoseconds;
    // Time since an arbitrary fixed point; only differences mean anything.
    using TimePoint = std::chrono::nanoseconds;

    virtual ~StreamScheduler() = default;
    virtual TimePoint now() const = 0;
    // Runs `job` once after `delay`, unless the returned handle was cancelled first.
    virtual StreamTaskHandle schedule(Duration delay, std::function<void()> job) = 0;
};

} // namespace velmor
