#include "features/messages/domain/MessageStreamCoordinator.h"

#include <QJsonValue>

#include <algorithm>

namespace velmor {

namespace {

using Event = MessageStreamingEvent;
using namespace Qt::StringLiterals;

std::optional<QString> trimmedThreadID(const QString& raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

MessageStreamCoordinator::MessageStreamCoordinator(std::shared_ptr<MessageStreamingServiceProtocol> streamService,
                                                   QObject* parent)
    : QObject(parent)
    , m_streamService(std::move(streamService))
{
    installHandlers();
}

MessageStreamCoordinator::~MessageStreamCoordinator() = default;

void MessageStreamCoordinator::installHandlers()
{
    MessageStreamingCallbacks& c = m_streamService->callbacks();
    const QPointer<MessageStreamCoordinator> self(this);
    // Each handler only captures its argument and queues the broadcast; nothing reaches a
    // listener before the service's report has returned.
    auto forward = [self](auto makeEvent) {
        return [self, makeEvent](const auto& argument) {
            if (!self)
                return;
            if (std::optional<Event> event = makeEvent(argument))
                self->post(std::move(*event));
        };
    };

    // The stream payloads were checked when the frame was decoded and pass on as they are.
    c.onStartStream = forward([](const StreamStartPayload& p) { return std::optional<Event>(p); });
    c.onStreamContent = forward([](const StreamContentPayload& p) { return std::optional<Event>(p); });
    c.onEndStream = forward([](const StreamEndPayload& p) { return std::optional<Event>(p); });
    c.onUpdateThreadName = forward([](const QString& name) { return std::optional<Event>(Event::UpdateThreadName{name}); });
    c.onNewAssistantMessage = forward(
        [](const MessageResponse& message) { return std::optional<Event>(Event::NewAssistantMessage{message}); });
    c.onUpdateThread = forward([](const QJsonObject& payload) { return std::optional<Event>(Event::UpdateThread{payload}); });
    c.onThreadCancelled = forward([](const QString& threadID) { return std::optional<Event>(Event::ThreadCancelled{threadID}); });
    c.onConnected = [self] {
        if (self)
            self->post(Event::Connected{});
    };
    c.onDisconnected = [self] {
        if (self)
            self->post(Event::Disconnected{});
    };
    c.onError = forward([](const QString& message) { return std::optional<Event>(Event::Error{message}); });
    c.onStartThreadName = forward([](const QJsonObject& payload) { return std::optional<Event>(Event::StartThreadName{payload}); });
    c.onCreateTask = forward([](const QJsonObject& payload) { return std::optional<Event>(Event::CreateTask{payload}); });
    c.onStartTask = forward([](const QJsonObject& payload) { return std::optional<Event>(Event::StartTask{payload}); });
    c.onEndTask = forward([](const QJsonObject& payload) { return std::optional<Event>(Event::EndTask{payload}); });
    c.onThreadNameCreated = forward(
        [](const QJsonObject& payload) { return std::optional<Event>(Event::ThreadNameCreated{payload}); });
    // The four task-timeline callbacks stay with whoever takes them over.
}

void MessageStreamCoordinator::post(MessageStreamingEvent event)
{
    m_pending.push_back(std::move(event));
    if (m_drainScheduled)
        return;
    m_drainScheduled = true;
    QMetaObject::invokeMethod(this, &MessageStreamCoordinator::drain, Qt::QueuedConnection);
}

void MessageStreamCoordinator::drain()
{
    m_drainScheduled = false;
    // Events reported while listeners run join the end of this turn's queue.
    std::vector<MessageStreamingEvent> batch;
    while (!m_pending.empty()) {
        batch.swap(m_pending);
        for (const MessageStreamingEvent& event : batch)
            broadcast(event);
        batch.clear();
    }
    if (m_pending.capacity() < batch.capacity())
        m_pending.swap(batch); // keep the larger buffer for the next burst
}

MessageStreamListenerToken MessageStreamCoordinator::addListener(QObject* guard, MessageStreamListener* listener,
                                                                 EventFilter filter)
{
    pruneDeadListeners();
    const MessageStreamListenerToken token{QUuid::createUuid()};
    Box box{guard, listener, dynamic_cast<MessageStreamScopedListener*>(listener),
            filter ? std::make_shared<const EventFilter>(std::move(filter)) : nullptr};
    m_listeners.emplace_back(token, std::move(box));
    return token;
}

void MessageStreamCoordinator::removeListener(const MessageStreamListenerToken& token)
{
    if (m_broadcastDepth > 0) {
        for (auto& [entryToken, box] : m_listeners) {
            if (entryToken == token)
                box.listener = nullptr;
        }
        return;
    }
    std::erase_if(m_listeners, [&](const auto& entry) { return entry.first == token; });
}

void MessageStreamCoordinator::pruneDeadListeners()
{
    if (m_broadcastDepth > 0)
        return;
    std::erase_if(m_listeners,
                  [](const auto& entry) { return entry.second.guard.isNull() || !entry.second.listener; });
}

void MessageStreamCoordinator::broadcast(const MessageStreamingEvent& event)
{
    const Scope eventScope = scope(event);
    // Only the listeners registered when the broadcast starts are served; handlers may add or
    // remove listeners meanwhile (a removal only marks its entry until the broadcast ends).
    const size_t count = m_listeners.size();
    ++m_broadcastDepth;
    for (size_t i = 0; i < count; ++i) {
        // No reference into the vector survives a call out: a handler may grow it.
        const Box& box = m_listeners[i].second;
        if (box.guard.isNull() || !box.listener)
            continue;
        MessageStreamListener* const listener = box.listener;
        MessageStreamScopedListener* const scoped = box.scoped;
        if (const std::shared_ptr<const EventFilter> filter = box.filter; filter && !(*filter)(event))
            continue;
        if (scoped) {
            if (eventScope.kind == Scope::Kind::noScopedListener)
                continue;
            if (eventScope.kind == Scope::Kind::thread && !scoped->acceptsStreamEvents(eventScope.threadID))
                continue;
        }
        // The listener may have gone inside the filter or the scope check.
        const Box& current = m_listeners[i].second;
        if (current.guard.isNull() || !current.listener)
            continue;
        listener->handleStreamEvent(event);
    }
    --m_broadcastDepth;
    // Entries whose listener died or was removed go now.
    pruneDeadListeners();
}

std::optional<QString> MessageStreamCoordinator::threadID(const QJsonObject& payload)
{
    for (const QString& key : {u"thread_id"_s, u"threadID"_s, u"threadId"_s}) {
        const QJsonValue value = payload.value(key);
        if (value.isString()) {
            if (auto id = trimmedThreadID(value.toString()))
                return id;
        }
    }
    for (const QString& key : {u"thread"_s, u"task"_s, u"message"_s, u"data"_s, u"payload"_s}) {
        const QJsonValue value = payload.value(key);
        if (value.isObject()) {
            if (auto id = threadID(value.toObject()))
                return id;
        }
    }
    return std::nullopt;
}

MessageStreamCoordinator::Scope MessageStreamCoordinator::scope(const MessageStreamingEvent& event)
{
    const Scope none{Scope::Kind::noScopedListener, {}};
    auto forThread = [&](const std::optional<QString>& id) {
        return id ? Scope{Scope::Kind::thread, *id} : none;
    };
    return std::visit(
        [&](const auto& e) -> Scope {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, Event::StartStream> || std::is_same_v<T, Event::StreamContent>
                          || std::is_same_v<T, Event::EndStream> || std::is_same_v<T, Event::ThreadCancelled>) {
                return forThread(trimmedThreadID(e.threadID));
            } else if constexpr (std::is_same_v<T, Event::NewAssistantMessage>) {
                return forThread(e.message.threadID ? trimmedThreadID(*e.message.threadID) : std::nullopt);
            } else if constexpr (std::is_same_v<T, Event::UpdateThread> || std::is_same_v<T, Event::StartThreadName>
                                 || std::is_same_v<T, Event::CreateTask> || std::is_same_v<T, Event::StartTask>
                                 || std::is_same_v<T, Event::EndTask> || std::is_same_v<T, Event::ThreadNameCreated>) {
                return forThread(threadID(e.payload));
            } else if constexpr (std::is_same_v<T, Event::UpdateThreadName>) {
                return none;
            } else {
                return Scope{Scope::Kind::everyListener, {}};
            }
        },
        event.value());
}

} // namespace velmor
