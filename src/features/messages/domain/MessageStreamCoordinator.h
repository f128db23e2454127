#pragma once

#include "features/messages/data/MessageStreamingServiceProtocol.h"
#include "features/messages/domain/MessageStreamListener.h"

#include <QObject>
#include <QPointer>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmor {

// The one owner of the streaming service's callbacks: turns each report into a
// MessageStreamingEvent and hands it, on the GUI thread and after the report has returned, to
// every registered listener that wants it. Listeners are held weakly; a scoped listener gets
// thread events only for threads it accepts, and connection events and errors always. Lives on
// the thread of the service (the GUI thread).
class MessageStreamCoordinator : public QObject {
    Q_OBJECT
public:
    using EventFilter = std::function<bool(const MessageStreamingEvent&)>;

    explicit MessageStreamCoordinator(std::shared_ptr<MessageStreamingServiceProtocol> streamService,
                                      QObject* parent = nullptr);
    ~MessageStreamCoordinator() override;

    // How the chats reach the socket (connecting, sending, stopping a reply).
    MessageStreamingServiceProtocol& streamService() const { return *m_streamService; }

    // `listener` is a QObject that implements MessageStreamListener (and perhaps the scoped form);
    // its registration ends when it is destroyed.
    template<class L>
        requires std::derived_from<L, QObject> && std::derived_from<L, MessageStreamListener>
    MessageStreamListenerToken addListener(L* listener, EventFilter filter = {})
    {
        return addListener(static_cast<QObject*>(listener), static_cast<MessageStreamListener*>(listener),
                           std::move(filter));
    }
    MessageStreamListenerToken addListener(QObject* guard, MessageStreamListener* listener, EventFilter filter = {});
    void removeListener(const MessageStreamListenerToken& token);
    qsizetype listenerCount() const { return qsizetype(m_listeners.size()); }

    // Where an event goes among scoped listeners: everyone, no scoped listener, or one thread.
    struct Scope {
        enum class Kind { everyListener, noScopedListener, thread };
        Kind kind;
        QString threadID;
    };
    static Scope scope(const MessageStreamingEvent& event);
    // The thread ID of a payload: "thread_id", "threadID", "threadId" (a non-blank string,
    // trimmed), else the same search inside "thread", "task", "message", "data", "payload".
    static std::optional<QString> threadID(const QJsonObject& payload);

private:
    struct Box {
        QPointer<QObject> guard;
        MessageStreamListener* listener = nullptr; // null once removed during a broadcast
        MessageStreamScopedListener* scoped = nullptr;
        std::shared_ptr<const EventFilter> filter;
    };

    void installHandlers();
    void post(MessageStreamingEvent event);
    void drain();
    void broadcast(const MessageStreamingEvent& event);
    void pruneDeadListeners();

    std::shared_ptr<MessageStreamingServiceProtocol> m_streamService;
    std::vector<std::pair<MessageStreamListenerToken, Box>> m_listeners;
    // Events wait here, in report order, for the next turn of the event loop: one wake-up per
    // burst of frames instead of one per frame.
    std::vector<MessageStreamingEvent> m_pending;
    bool m_drainScheduled = false;
    int m_broadcastDepth = 0; // while > 0, removals only mark their entry
};

} // namespace velmor
