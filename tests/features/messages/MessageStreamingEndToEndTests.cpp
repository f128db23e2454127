// The chat socket against velmor-devservice: a real MessageStreamingService, fanned out by a
// MessageStreamCoordinator, talking to the service's task socket with a token from a real sign-in.
#include "TestJson.h"

#include "backend/APIAsyncClient.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "support/DevService.h"
#include "support/TaskOutcome.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace velmor;
using velmor::test::DevService;
using Event = MessageStreamingEvent;

namespace {

constexpr int waitMs = 5000;

// A chat as the socket sees it: it keeps every event it is handed. One opened on a thread takes
// that thread only; a new chat takes the first thread the socket asks it about, which is the one
// its own message opened as long as it is the only reply under way.
class ChatListener : public QObject, public MessageStreamScopedListener {
public:
    explicit ChatListener(std::optional<QString> thread = std::nullopt)
        : thread(std::move(thread))
    {
    }

    void handleStreamEvent(const Event& event) override { events.push_back(event); }
    bool acceptsStreamEvents(const QString& threadID) const override
    {
        if (!thread)
            thread = threadID;
        return *thread == threadID;
    }

    template<class T>
    const T* first() const
    {
        for (const Event& event : events)
            if (const T* value = event.get<T>())
                return value;
        return nullptr;
    }
    template<class T>
    bool has() const
    {
        return first<T>() != nullptr;
    }

    mutable std::optional<QString> thread;
    std::vector<Event> events;
};

// The kinds of the events in order, a run of stream chunks of one type shown once; errors with their text.
QStringList shape(const std::vector<Event>& events)
{
    QStringList kinds;
    for (const Event& event : events) {
        const QString kind = std::visit(
            [](const auto& e) -> QString {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, Event::StartStream>)
                    return "start_stream";
                else if constexpr (std::is_same_v<T, Event::StreamContent>)
                    return "stream:" + e.type;
                else if constexpr (std::is_same_v<T, Event::EndStream>)
                    return "end_stream";
                else if constexpr (std::is_same_v<T, Event::NewAssistantMessage>)
                    return "new_assistant_message";
                else if constexpr (std::is_same_v<T, Event::ThreadCancelled>)
                    return "thread_cancelled";
                else if constexpr (std::is_same_v<T, Event::Error>)
                    return "error:" + e.message;
                else if constexpr (std::is_same_v<T, Event::CreateTask>)
                    return "task.created";
                else if constexpr (std::is_same_v<T, Event::StartTask>)
                    return "task.started";
                else if constexpr (std::is_same_v<T, Event::EndTask>)
                    return "task.completed";
                else if constexpr (std::is_same_v<T, Event::ThreadNameCreated>)
                    return "thread_name_created";
                else if constexpr (std::is_same_v<T, Event::Connected>)
                    return "connected";
                else if constexpr (std::is_same_v<T, Event::Disconnected>)
                    return "disconnected";
                else
                    return "other";
            },
            event.value());
        if (kinds.isEmpty() || kinds.last() != kind || !kind.startsWith("stream:"))
            kinds << kind;
    }
    return kinds;
}

// Signs in to the service as its demo account with the client's own HTTP client; the session JSON.
QJsonObject signIn(const DevService& dev)
{
    APIAsyncClient client(dev.baseUrl(), nullptr);
    const QJsonObject body{{"username_or_email", dev.email()}, {"password", dev.password()}};
    const auto outcome = velmor::test::runTask(
        client.sendRequest("/auth/login", "POST", HeaderMap{{"Content-Type", "application/json"}},
                           QJsonDocument(body).toJson(QJsonDocument::Compact)),
        waitMs);
    if (!outcome.succeeded() || outcome.value->response.statusCode != 200) {
        ADD_FAILURE() << "sign-in failed";
        return {};
    }
    return QJsonDocument::fromJson(outcome.value->body).object();
}

SendMessageRequest newThreadMessage(const QString& text)
{
    SendMessageRequest request;
    request.model = "velmor-dev";
    request.modelName = "Velmor Dev";
    request.threadID = std::nullopt; // the service opens a new thread
    request.userMessage = text;
    request.userWrapper = text;
    return request;
}

// One account's socket as the composition root wires it: the service, its coordinator, and chats.
struct Runtime {
    explicit Runtime(const DevService& dev)
        : service(std::make_shared<MessageStreamingService>(options(dev)))
        , coordinator(service)
    {
    }

    static MessageStreamingService::Options options(const DevService& dev)
    {
        MessageStreamingService::Options o;
        o.socketBaseURL = [url = dev.wsBaseUrl()] { return url; };
        return o;
    }

    // Connects and waits for the completion; its error, if any.
    std::optional<AuthError> connect(const QString& token)
    {
        bool done = false;
        std::optional<AuthError> result;
        coordinator.streamService().connect(token, [&](std::optional<AuthError> error) {
            done = true;
            result = std::move(error);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs)) << "connect never completed";
        return result;
    }

    std::shared_ptr<MessageStreamingService> service;
    MessageStreamCoordinator coordinator;
};

TEST(MessageStreamingEndToEnd, NewThreadReplyReachesItsChatInOrderAndNoOtherChat)
{
    DevService dev({"--chunk-ms", "0"});
    const QString token = signIn(dev).value("access_token").toString();
    ASSERT_FALSE(token.isEmpty());

    Runtime runtime(dev);
    ChatListener chat;                           // a new chat, not yet on a thread
    ChatListener otherChat(QString("elsewhere")); // a chat showing another thread
    runtime.coordinator.addListener(&chat);
    runtime.coordinator.addListener(&otherChat);
    ASSERT_FALSE(runtime.connect(token));

    const QString userText = QString::fromUtf8("Explain \u2202f/\u2202x with an example \U0001F680");
    runtime.coordinator.streamService().sendMessage(newThreadMessage(userText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.has<Event::EndTask>(); }, waitMs)) << shape(chat.events).join(", ").toStdString();

    EXPECT_EQ(shape(chat.events), QStringList({"connected", "task.created", "task.started", "start_stream", "stream:content",
                                               "end_stream", "new_assistant_message", "thread_name_created",
                                               "task.completed"}));
    EXPECT_EQ(shape(otherChat.events), QStringList({"connected"}));

    const auto* created = chat.first<Event::CreateTask>();
    const auto* start = chat.first<Event::StartStream>();
    const auto* end = chat.first<Event::EndStream>();
    const auto* stored = chat.first<Event::NewAssistantMessage>();
    const auto* named = chat.first<Event::ThreadNameCreated>();
    const auto* completed = chat.first<Event::EndTask>();
    ASSERT_TRUE(created && start && end && stored && named && completed);

    // Every event names the thread the message opened.
    const QString threadID = created->payload.value("thread_id").toString();
    ASSERT_FALSE(threadID.isEmpty());
    EXPECT_EQ(chat.thread, threadID);
    EXPECT_EQ(start->threadID, threadID);
    EXPECT_EQ(end->threadID, threadID);
    EXPECT_EQ(stored->message.threadID, threadID);
    EXPECT_EQ(named->payload.value("thread_id").toString(), threadID);
    EXPECT_EQ(completed->payload.value("thread_id").toString(), threadID);
    EXPECT_EQ(completed->payload.value("event").toObject().value("task_id"), created->payload.value("task_id"));

    // The chunks add up to the stored reply, which answers this message.
    QString streamed;
    int chunks = 0;
    for (const Event& event : chat.events) {
        if (const auto* chunk = event.get<Event::StreamContent>()) {
            EXPECT_EQ(chunk->threadID, threadID);
            streamed += chunk->content.value_or(QString());
            ++chunks;
        }
    }
    EXPECT_GT(chunks, 1);
    ASSERT_EQ(stored->message.content.size(), 1);
    EXPECT_EQ(stored->message.content.first().type, "text");
    EXPECT_EQ(stored->message.content.first().text, streamed);
    EXPECT_TRUE(streamed.contains(userText));
    EXPECT_EQ(stored->message.sender, "assistant");

    // One message ID from the start of the stream to the stored message; the reply named the thread.
    EXPECT_EQ(end->messageID, start->messageID);
    EXPECT_EQ(stored->message.messageID, start->messageID);
    EXPECT_EQ(end->status, "completed");
    EXPECT_EQ(end->model, "velmor-dev");
    const QString threadName = named->payload.value("thread_name").toString();
    EXPECT_FALSE(threadName.trimmed().isEmpty());
    EXPECT_EQ(end->threadName, threadName);

    EXPECT_TRUE(runtime.service->isConnectionAlive(10));
}

TEST(MessageStreamingEndToEnd, CancellingARunningReplyStopsItWithoutAStoredMessage)
{
    DevService dev({"--chunk-ms", "50"});
    const QString token = signIn(dev).value("access_token").toString();
    ASSERT_FALSE(token.isEmpty());

    Runtime runtime(dev);
    ChatListener chat;
    runtime.coordinator.addListener(&chat);
    ASSERT_FALSE(runtime.connect(token));

    runtime.coordinator.streamService().sendMessage(newThreadMessage("A long answer, please."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.has<Event::StreamContent>(); }, waitMs));
    const auto* created = chat.first<Event::CreateTask>();
    ASSERT_TRUE(created);
    const QString threadID = created->payload.value("thread_id").toString();
    const QString taskID = created->payload.value("task_id").toString();
    ASSERT_FALSE(threadID.isEmpty());
    ASSERT_FALSE(taskID.isEmpty());

    runtime.coordinator.streamService().cancelThread(threadID, taskID);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.has<Event::ThreadCancelled>(); }, waitMs));
    EXPECT_EQ(chat.first<Event::ThreadCancelled>()->threadID, threadID);

    // Several chunk intervals later the reply has neither gone on nor been stored.
    QTest::qWait(300);
    EXPECT_EQ(shape(chat.events),
              QStringList({"connected", "task.created", "task.started", "start_stream", "stream:content", "thread_cancelled"}));
    EXPECT_TRUE(runtime.service->isConnectionAlive(10));
}

TEST(MessageStreamingEndToEnd, RefusedTokenIsReportedAsAPolicyClose)
{
    DevService dev({"--chunk-ms", "0"});
    const QJsonObject session = signIn(dev);
    const QString refreshToken = session.value("refresh_token").toString();
    ASSERT_FALSE(refreshToken.isEmpty());

    struct Case {
        const char* name;
        QString token;
    };
    const std::vector<Case> cases{
        {"not a token", "not-a-token"},
        {"empty token", ""},
        {"refresh token", refreshToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime runtime(dev);
        ChatListener chat;
        runtime.coordinator.addListener(&chat);
        // A message sent while the socket opens must not start a reply on a refused socket.
        runtime.coordinator.streamService().connect(c.token, {});
        runtime.coordinator.streamService().sendMessage(newThreadMessage("hello?"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return chat.has<Event::Disconnected>(); }, waitMs))
            << shape(chat.events).join(", ").toStdString();
        QTest::qWait(50); // anything late would show here

        // The service takes the socket up and closes it at once with 1008 (policy violation).
        EXPECT_EQ(shape(chat.events), QStringList({"connected", "error:Socket closed: 1008", "disconnected"}));
        EXPECT_FALSE(runtime.service->isConnected());
        EXPECT_FALSE(runtime.service->isConnectionAlive(10));
    }
}

} // namespace
