#include "features/messages/domain/TimelineRefreshCoordinator.h"

#include "backend/JSONDecoding.h"

namespace velmor {

namespace {

// Decodes the report, calls this coordinator's handler when it is still there, then the
// handler that was installed before.
template<class Record>
MessageStreamingCallbacks::ObjectHandler takeOver(std::weak_ptr<bool> alive,
                                                  const std::function<void(const Record&)>* handler,
                                                  MessageStreamingCallbacks::ObjectHandler previous)
{
    return [alive = std::move(alive), handler, previous = std::move(previous)](const QJsonObject& payload) {
        if (!alive.expired() && *handler) {
            try {
                (*handler)(Record::fromJson(payload));
            } catch (const DecodingError&) {
            }
        }
        if (previous)
            previous(payload);
    };
}

} // namespace

TimelineRefreshCoordinator::TimelineRefreshCoordinator(std::shared_ptr<MessageStreamingServiceProtocol> streamingService)
    : m_streamingService(std::move(streamingService))
    , m_alive(std::make_shared<bool>(true))
{
    MessageStreamingCallbacks& c = m_streamingService->callbacks();
    m_previousOnTimelineNodeStarted = c.onTimelineNodeStarted;
    m_previousOnTimelineItemDelta = c.onTimelineItemDelta;
    m_previousOnTimelineNodeCompleted = c.onTimelineNodeCompleted;
    m_previousOnTimelineNodeFailed = c.onTimelineNodeFailed;
    c.onTimelineNodeStarted = takeOver(std::weak_ptr<bool>(m_alive), &onNodeStarted, m_previousOnTimelineNodeStarted);
    c.onTimelineItemDelta = takeOver(std::weak_ptr<bool>(m_alive), &onItemDelta, m_previousOnTimelineItemDelta);
    c.onTimelineNodeCompleted = takeOver(std::weak_ptr<bool>(m_alive), &onNodeCompleted, m_previousOnTimelineNodeCompleted);
    c.onTimelineNodeFailed = takeOver(std::weak_ptr<bool>(m_alive), &onNodeFailed, m_previousOnTimelineNodeFailed);
}

TimelineRefreshCoordinator::~TimelineRefreshCoordinator()
{
    MessageStreamingCallbacks& c = m_streamingService->callbacks();
    c.onTimelineNodeStarted = m_previousOnTimelineNodeStarted;
    c.onTimelineItemDelta = m_previousOnTimelineItemDelta;
    c.onTimelineNodeCompleted = m_previousOnTimelineNodeCompleted;
    c.onTimelineNodeFailed = m_previousOnTimelineNodeFailed;
}

} // namespace velmor
