#include "TestJson.h"

#include "features/messages/data/MessageStreamingService.h"
#include "features/messages/domain/MessageStreamCoordinator.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::object;
using Event = MessageStreamingEvent;

namespace {

QString describe(const Event& event)
{
    return std::visit(
        [](const auto& e) -> QString {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, Event::StartStream>)
                return "start:" + e.threadID;
            else if constexpr (std::is_same_v<T, Event::StreamContent>)
                return "content:" + e.threadID + ":" + e.content.value_or("<none>");
            else if constexpr (std::is_same_v<T, Event::EndStream>)
                return "end:" + e.threadID + ":" + e.status.value_or("<none>");
            else if constexpr (std::is_same_v<T, Event::UpdateThreadName>)
                return "name:" + e.name;
            else if constexpr (std::is_same_v<T, Event::NewAssistantMessage>)
                return "message:" + e.message.threadID.value_or("<none>");
            else if constexpr (std::is_same_v<T, Event::CreateTask>)
                return "createTask";
            else if constexpr (std::is_same_v<T, Event::Error>)
                return "error:" + e.message;
            else if constexpr (std::is_same_v<T, Event::Connected>)
                return "connected";
            else if constexpr (std::is_same_v<T, Event::Disconnected>)
                return "disconnected";
            else
                return "other";
        },
        event.value());
}

class ChatListener : public QObject, public MessageStreamScopedListener {
public:
    explicit ChatListener(QSet<QString> threads) : threads(std::move(threads)) {}
    void handleStreamEvent(const Event& event) override { received << describe(event); }
    bool acceptsStreamEvents(const QString& threadID) const override { return threads.contains(threadID); }

    QSet<QString> threads;
    QStringList received;
};

class PlainListener : public QObject, public MessageStreamListener {
public:
    void handleStreamEvent(const Event& event) override { received << describe(event); }
    QStringList received;
};

class MessageStreamCoordinatorTest : public ::testing::Test {
protected:
    void feed(const char* frame) { service->handleIncomingMessage(QByteArray(frame)); }
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    std::shared_ptr<MessageStreamingService> service = std::make_shared<MessageStreamingService>();
    MessageStreamCoordinator coordinator{service};
};

TEST_F(MessageStreamCoordinatorTest, EventsArriveAfterTheReportHasReturned)
{
    PlainListener listener;
    coordinator.addListener(&listener);
    feed(R"({"event": "stream", "thread_id": "T", "type": "content", "content": "x"})");
    EXPECT_TRUE(listener.received.isEmpty());
    deliver();
    EXPECT_EQ(listener.received, QStringList{"content:T:x"});
}

TEST_F(MessageStreamCoordinatorTest, ScopedListenersGetOnlyTheirThreads)
{
    ChatListener showsT({"T"}), alsoT({"T", "U"}), other({"U"});
    PlainListener plain;
    for (QObject* l : std::initializer_list<QObject*>{&showsT, &alsoT, &other})
        coordinator.addListener(l, dynamic_cast<MessageStreamListener*>(l));
    coordinator.addListener(&plain);

    feed(R"({"event": "stream", "thread_id": " T\n", "type": "content", "content": "x"})");
    feed(R"({"event": "update_thread_name", "thread_name": "Trip"})");
    feed(R"({"event": "new_assistant_message", "message": {"thread_id": "U"}})");
    feed(R"({"event": "new_assistant_message", "message": {"thread_id": "  "}})");
    service->callbacks().onCreateTask(object(R"({"thread_id": "  ", "task": {"threadID": "T"}})"));
    feed(R"({"event": "end_stream", "thread_id": "T", "message_id": "m"})");
    feed(R"({"error": "boom"})");
    service->callbacks().onConnected();
    service->callbacks().onDisconnected();
    deliver();

    EXPECT_EQ(showsT.received, QStringList({"content: T\n:x", "createTask", "end:T:<none>", "error:boom", "connected",
                                            "disconnected"}));
    EXPECT_EQ(alsoT.received, QStringList({"content: T\n:x", "message:U", "createTask", "end:T:<none>", "error:boom",
                                           "connected", "disconnected"}));
    EXPECT_EQ(other.received, QStringList({"message:U", "error:boom", "connected", "disconnected"}));
    EXPECT_EQ(plain.received.size(), 9);
    EXPECT_TRUE(plain.received.contains("name:Trip"));
}

TEST_F(MessageStreamCoordinatorTest, ThreadIDSearchOrder)
{
    struct Case {
        const char* payload;
        std::optional<QString> threadID;
    };
    const Case cases[] = {
        {R"({"thread_id": "a", "threadID": "b"})", "a"},
        {R"({"thread_id": "  ", "threadID": " b "})", "b"},
        {R"({"thread_id": 5, "threadId": "c"})", "c"},
        {R"({"thread": {"id": "x"}, "task": {"thread_id": "d"}})", "d"},
        {R"({"data": {"payload": {"threadId": "e"}}, "message": "f"})", "e"},
        {R"({"task": {"thread_id": "g"}, "thread_id": "h"})", "h"},
        {R"({"payload": [{"thread_id": "i"}]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageStreamCoordinator::threadID(object(c.payload)), c.threadID) << c.payload;
}

TEST_F(MessageStreamCoordinatorTest, StreamEventsCarryTheFrameValues)
{
    PlainListener listener;
    std::optional<Event> content, end;
    struct Keeper : PlainListener {
        std::optional<Event>* content;
        std::optional<Event>* end;
        void handleStreamEvent(const Event& e) override
        {
            if (e.is<Event::StreamContent>())
                *content = e;
            if (e.is<Event::EndStream>())
                *end = e;
        }
    } keeper;
    keeper.content = &content;
    keeper.end = &end;
    coordinator.addListener(&keeper);
    feed(R"({"event": "stream", "thread_id": "T", "type": "tools_call", "content": 7, "tool": "search"})");
    feed(R"({"event": "end_stream", "thread_id": "T", "message_id": "m", "status": 3, "thread_name": "Trip"})");
    deliver();
    ASSERT_TRUE(content && end);
    const auto* chunk = content->get<Event::StreamContent>();
    EXPECT_EQ(chunk->type, "tools_call");
    EXPECT_FALSE(chunk->content);
    EXPECT_EQ(chunk->event.value("tool").toString(), "search");
    const auto* finished = end->get<Event::EndStream>();
    EXPECT_EQ(finished->messageID, "m");
    EXPECT_EQ(finished->threadName, "Trip");
    EXPECT_FALSE(finished->status || finished->model || finished->verbosity || finished->reasoningEffort);
}

TEST_F(MessageStreamCoordinatorTest, RegistrationsEndWithTheirListener)
{
    auto gone = std::make_unique<ChatListener>(QSet<QString>{"T"});
    PlainListener stays;
    coordinator.addListener(gone.get(), static_cast<MessageStreamListener*>(gone.get()));
    const MessageStreamListenerToken token = coordinator.addListener(&stays);
    EXPECT_EQ(coordinator.listenerCount(), 2);

    gone.reset();
    feed(R"({"error": "one"})");
    deliver();
    EXPECT_EQ(coordinator.listenerCount(), 1); // pruned after the broadcast that met it
    EXPECT_EQ(stays.received, QStringList{"error:one"});

    coordinator.removeListener(token);
    coordinator.removeListener(token); // already gone: nothing changes
    feed(R"({"error": "two"})");
    deliver();
    EXPECT_EQ(stays.received.size(), 1);
    EXPECT_EQ(coordinator.listenerCount(), 0);
}

TEST_F(MessageStreamCoordinatorTest, FilterRunsBeforeTheScope)
{
    ChatListener listener({"T"});
    coordinator.addListener(&listener, [](const Event& e) { return !e.is<Event::Connected>(); });
    service->callbacks().onConnected();
    feed(R"({"event": "stream", "thread_id": "T", "type": "content", "content": "x"})");
    deliver();
    EXPECT_EQ(listener.received, QStringList{"content:T:x"});
}

TEST_F(MessageStreamCoordinatorTest, ListenerAddedDuringBroadcastHearsTheNextEvent)
{
    PlainListener late;
    struct Adder : PlainListener {
        std::function<void()> onEvent;
        void handleStreamEvent(const Event& e) override
        {
            PlainListener::handleStreamEvent(e);
            if (onEvent)
                std::exchange(onEvent, nullptr)();
        }
    } adder;
    adder.onEvent = [&] { coordinator.addListener(&late); };
    coordinator.addListener(&adder);
    feed(R"({"error": "first"})");
    feed(R"({"error": "second"})");
    deliver();
    EXPECT_EQ(adder.received, QStringList({"error:first", "error:second"}));
    EXPECT_EQ(late.received, QStringList{"error:second"});
}

TEST(MessageStreamCoordinatorLifetime, ReportsAfterTheCoordinatorIsGoneDoNothing)
{
    auto service = std::make_shared<MessageStreamingService>();
    PlainListener listener;
    {
        MessageStreamCoordinator coordinator(service);
        coordinator.addListener(&listener);
        service->handleIncomingMessage(QByteArray(R"({"error": "queued"})"));
    }
    service->handleIncomingMessage(QByteArray(R"({"error": "late"})"));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(listener.received.isEmpty());
}

} // namespace
