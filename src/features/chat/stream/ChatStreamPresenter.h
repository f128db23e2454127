#pragma once

#include "features/chat/stream/ChatStreamPresentationRuntime.h"
#include "features/chat/stream/StreamScheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

// What the presenter needs to know of its chat: whether the chat itself is the pane's primary
// content and which thread is open (and whether that one is receiving a stream).
class ChatStreamPresentationHost {
public:
    struct OpenThread {
        QString threadID;
        bool isReceivingStream = false;
    };
    virtual ~ChatStreamPresentationHost() = default;
    virtual bool isPrimaryChatContentVisible() const = 0;
    virtual std::optional<OpenThread> openThread() const = 0;
};

// The throttle between streamed chunks and what the transcript shows: the interval grows with
// the size of the reply.
StreamScheduler::Duration streamPresentationInterval(qint64 totalUnits);
// How long a paused stream waits after the user is back at the bottom before it shows everything.
inline constexpr StreamScheduler::Duration streamPresentationResumeDelay = std::chrono::milliseconds(160);
// The reasoning stream's terminator, which is not reasoning text.
inline const QString streamReasoningTerminator = QStringLiteral("data: [DONE]\n\n");

// The chat's side of the stream presentation: takes chunks into the thread's accumulator and
// publishes the accumulated text at the throttled rate, only while the user can follow the reply
// live (the thread is open and streaming, the chat is the pane's content, its transcript sits at
// the bottom and is not being scrolled). While paused the text only accumulates; on return it is
// shown whole after a short delay. The runtime is asked of the store each time, never cached.
//
// `owner` is the chat the runtime belongs to; pending jobs hold it and the accumulator weakly and
// do nothing once either is gone. Main thread only.
class ChatStreamPresenter final {
public:
    ChatStreamPresenter(const QObject* owner, const ChatStreamPresentationHost* host, StreamScheduler* scheduler,
                        ChatStreamPresentationRuntimeStore* store = &ChatStreamPresentationRuntimeStore::shared());
    ChatStreamPresenter(const ChatStreamPresenter&) = delete;
    ChatStreamPresenter& operator=(const ChatStreamPresenter&) = delete;

    std::shared_ptr<ChatStreamPresentationRuntime> runtime() const;

    // At a stream's start: the runtime takes the chat's own at-bottom state, interaction is
    // cleared, and the thread's accumulator is emptied (kept, so views holding its model stay
    // attached) or made. Nothing is published.
    void beginStream(const QString& threadID, bool chatIsAtBottom);
    void appendContentChunk(const QString& threadID, const std::optional<QString>& chunk);
    void appendReasoningChunk(const QString& threadID, const std::optional<QString>& chunk);

    bool canPresentLive(const QString& threadID) const;
    void schedulePresentation(const QString& threadID);
    void flushPresentation(const QString& threadID);
    void schedulePresentationResume(const QString& threadID);

    // Reported by the transcript; both act only while the open thread receives a stream.
    void setViewportAtBottom(bool atBottom);
    void setUserInteracting(bool interacting);

    // The whole streamed text of the thread (from the buffers, not the last publication), or
    // none when the thread has no accumulator.
    std::optional<ChatStreamPresentationSnapshot> accumulatedText(const QString& threadID) const;
    // Cancels the thread's pending publications and drops its accumulator; nothing is published.
    void resetAccumulator(const QString& threadID);
    // The model the streaming reply view observes (the accumulator is made when missing).
    std::shared_ptr<ChatStreamPresentationModel> presentationModel(const QString& threadID);

private:
    void appendChunk(const QString& threadID, const QString& chunk, bool reasoning);
    // Runs when a pending job wakes: clears its slot and publishes if still wanted.
    void onPendingJobDue(const QString& threadID, const std::weak_ptr<ChatStreamAccumulator>& weakAccumulator,
                         bool resume);

    QPointer<const QObject> m_owner;
    const ChatStreamPresentationHost* m_host;
    StreamScheduler* m_scheduler;
    ChatStreamPresentationRuntimeStore* m_store;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace velmor
