#include "features/chat/stream/ChatStreamPresenter.h"

namespace velmor {

using namespace std::chrono_literals;

StreamScheduler::Duration streamPresentationInterval(qint64 totalUnits)
{
    if (totalUnits < 8000)
        return 120ms;
    if (totalUnits < 30000)
        return 200ms;
    return 350ms;
}

ChatStreamPresenter::ChatStreamPresenter(const QObject* owner, const ChatStreamPresentationHost* host,
                                         StreamScheduler* scheduler, ChatStreamPresentationRuntimeStore* store)
    : m_owner(owner)
    , m_host(host)
    , m_scheduler(scheduler)
    , m_store(store)
{
}

std::shared_ptr<ChatStreamPresentationRuntime> ChatStreamPresenter::runtime() const
{
    return m_store->runtime(m_owner.data());
}

void ChatStreamPresenter::beginStream(const QString& threadID, bool chatIsAtBottom)
{
    auto rt = runtime();
    rt->isAtBottom = chatIsAtBottom;
    rt->isUserInteracting = false;
    if (auto existing = rt->accumulator(threadID, false))
        existing->reset();
    else
        rt->accumulator(threadID, true);
}

void ChatStreamPresenter::appendContentChunk(const QString& threadID, const std::optional<QString>& chunk)
{
    if (!chunk || chunk->isEmpty())
        return;
    appendChunk(threadID, *chunk, false);
}

void ChatStreamPresenter::appendReasoningChunk(const QString& threadID, const std::optional<QString>& chunk)
{
    if (!chunk || chunk->isEmpty() || *chunk == streamReasoningTerminator)
        return;
    appendChunk(threadID, *chunk, true);
}

void ChatStreamPresenter::appendChunk(const QString& threadID, const QString& chunk, bool reasoning)
{
    auto accumulator = runtime()->accumulator(threadID, true);
    if (reasoning)
        accumulator->appendReasoning(chunk);
    else
        accumulator->appendContent(chunk);
    if (!canPresentLive(threadID)) {
        // A pending resume stays: it re-checks the gate when it wakes.
        accumulator->cancelPresentationTask();
        return;
    }
    if (!accumulator->resumeTask)
        schedulePresentation(threadID);
}

bool ChatStreamPresenter::canPresentLive(const QString& threadID) const
{
    auto rt = runtime();
    if (!rt->isAtBottom || rt->isUserInteracting)
        return false;
    if (!m_host->isPrimaryChatContentVisible())
        return false;
    const auto open = m_host->openThread();
    return open && open->threadID == threadID && open->isReceivingStream;
}

void ChatStreamPresenter::schedulePresentation(const QString& threadID)
{
    if (!canPresentLive(threadID))
        return;
    auto accumulator = runtime()->accumulator(threadID, false);
    if (!accumulator || accumulator->resumeTask || accumulator->presentationTask)
        return;
    const auto interval =
        streamPresentationInterval(accumulator->contentUnitCount() + accumulator->reasoningUnitCount());
    const auto elapsed = accumulator->lastPresentedAt ? m_scheduler->now() - *accumulator->lastPresentedAt : interval;
    const auto remaining = std::max(interval - elapsed, StreamScheduler::Duration::zero());
    if (remaining == StreamScheduler::Duration::zero()) {
        flushPresentation(threadID);
        return;
    }
    std::weak_ptr<ChatStreamAccumulator> weakAccumulator = accumulator;
    std::weak_ptr<int> alive = m_lifetime;
    accumulator->presentationTask = m_scheduler->schedule(remaining, [this, alive, threadID, weakAccumulator] {
        if (!alive.expired())
            onPendingJobDue(threadID, weakAccumulator, false);
    });
}

void ChatStreamPresenter::onPendingJobDue(const QString& threadID,
                                          const std::weak_ptr<ChatStreamAccumulator>& weakAccumulator, bool resume)
{
    auto accumulator = weakAccumulator.lock();
    if (!m_owner || !accumulator)
        return;
    // The job is over: its slot is cleared without cancelling anything.
    if (resume)
        accumulator->resumeTask.reset();
    else
        accumulator->presentationTask.reset();
    // A job of an accumulator that was dropped and replaced for the same thread publishes nothing.
    if (runtime()->accumulator(threadID, false) != accumulator)
        return;
    if (canPresentLive(threadID))
        flushPresentation(threadID);
}

void ChatStreamPresenter::flushPresentation(const QString& threadID)
{
    if (!canPresentLive(threadID))
        return;
    auto accumulator = runtime()->accumulator(threadID, false);
    if (!accumulator)
        return;
    accumulator->cancelPresentationTask();
    accumulator->presentationModel()->publishSnapshot(accumulator->contentStorage(), accumulator->reasoningStorage());
    accumulator->lastPresentedAt = m_scheduler->now();
}

void ChatStreamPresenter::schedulePresentationResume(const QString& threadID)
{
    if (!canPresentLive(threadID))
        return;
    auto accumulator = runtime()->accumulator(threadID, false);
    if (!accumulator)
        return;
    accumulator->cancelPendingTasks();
    std::weak_ptr<ChatStreamAccumulator> weakAccumulator = accumulator;
    std::weak_ptr<int> alive = m_lifetime;
    accumulator->resumeTask =
        m_scheduler->schedule(streamPresentationResumeDelay, [this, alive, threadID, weakAccumulator] {
            if (!alive.expired())
                onPendingJobDue(threadID, weakAccumulator, true);
        });
}

void ChatStreamPresenter::setViewportAtBottom(bool atBottom)
{
    const auto open = m_host->openThread();
    if (!open || !open->isReceivingStream)
        return;
    auto rt = runtime();
    if (rt->isAtBottom == atBottom)
        return;
    rt->isAtBottom = atBottom;
    auto accumulator = rt->accumulator(open->threadID, false);
    if (!accumulator)
        return;
    if (!atBottom)
        accumulator->cancelPendingTasks();
    else if (!rt->isUserInteracting)
        schedulePresentationResume(open->threadID);
}

void ChatStreamPresenter::setUserInteracting(bool interacting)
{
    const auto open = m_host->openThread();
    if (!open || !open->isReceivingStream)
        return;
    auto rt = runtime();
    if (rt->isUserInteracting == interacting)
        return;
    rt->isUserInteracting = interacting;
    auto accumulator = rt->accumulator(open->threadID, false);
    if (!accumulator)
        return;
    if (interacting)
        accumulator->cancelPendingTasks();
    else if (rt->isAtBottom)
        schedulePresentationResume(open->threadID);
}

std::optional<ChatStreamPresentationSnapshot> ChatStreamPresenter::accumulatedText(const QString& threadID) const
{
    auto accumulator = runtime()->accumulator(threadID, false);
    if (!accumulator)
        return std::nullopt;
    return ChatStreamPresentationSnapshot{accumulator->contentStorage(), accumulator->reasoningStorage()};
}

void ChatStreamPresenter::resetAccumulator(const QString& threadID)
{
    auto rt = runtime();
    if (auto accumulator = rt->accumulator(threadID, false))
        accumulator->cancelPendingTasks();
    rt->removeAccumulator(threadID);
}

std::shared_ptr<ChatStreamPresentationModel> ChatStreamPresenter::presentationModel(const QString& threadID)
{
    return runtime()->accumulator(threadID, true)->presentationModel();
}

} // namespace velmor
