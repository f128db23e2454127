#pragma once

#include "features/chat/stream/StreamScheduler.h"

#include <QElapsedTimer>
#include <QObject>

namespace velmor {

// The real clock (monotonic) and single-shot precise timers on the owner's thread. A timer whose
// scheduler is gone never fires.
class QtStreamScheduler final : public StreamScheduler {
public:
    QtStreamScheduler();
    TimePoint now() const override;
    StreamTaskHandle schedule(Duration delay, std::function<void()> job) override;

private:
    QElapsedTimer m_clock;
    QObject m_context;
};

} // namespace velmor
