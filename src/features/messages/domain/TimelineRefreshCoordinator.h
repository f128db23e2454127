#pragma once

#include "features/messages/data/MessageStreamingServiceProtocol.h"
#include "features/messages/data/TimelineWSEvents.h"

#include <functional>
#include <memory>

namespace velmor {

// Takes over the service's four task-timeline callbacks for as long as it lives: each report is
// decoded into its event record and handed to the matching handler (a report that does not
// decode is dropped), and the handler the service held before is still called. On destruction
// the previous handlers are put back.
class TimelineRefreshCoordinator {
public:
    explicit TimelineRefreshCoordinator(std::shared_ptr<MessageStreamingServiceProtocol> streamingService);
    ~TimelineRefreshCoordinator();
    TimelineRefreshCoordinator(const TimelineRefreshCoordinator&) = delete;
    TimelineRefreshCoordinator& operator=(const TimelineRefreshCoordinator&) = delete;

    std::function<void(const TimelineWSNodeStartedEvent&)> onNodeStarted;
    std::function<void(const TimelineWSItemDeltaEvent&)> onItemDelta;
    std::function<void(const TimelineWSNodeCompletedEvent&)> onNodeCompleted;
    std::function<void(const TimelineWSNodeFailedEvent&)> onNodeFailed;

private:
    std::shared_ptr<MessageStreamingServiceProtocol> m_streamingService;
    MessageStreamingCallbacks::ObjectHandler m_previousOnTimelineNodeStarted;
    MessageStreamingCallbacks::ObjectHandler m_previousOnTimelineItemDelta;
    MessageStreamingCallbacks::ObjectHandler m_previousOnTimelineNodeCompleted;
    MessageStreamingCallbacks::ObjectHandler m_previousOnTimelineNodeFailed;
    std::shared_ptr<bool> m_alive;
};

} // namespace velmor
