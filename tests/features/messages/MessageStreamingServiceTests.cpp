#include "TestJson.h"

#include "features/messages/data/MessageStreamingService.h"
#include "support/FakeTaskSocketServer.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::FakeTaskSocketServer;
using velmor::test::object;

namespace {

// Records every report of a service, in order.
struct Recorder {
    QStringList log; // "error:<text>", "connected", "disconnected", "stream:<content>", …

    void attach(MessageStreamingService& service)
    {
        auto& c = service.callbacks();
        c.onError = [this](const QString& text) { log << "error:" + text; };
        c.onConnected = [this] { log << "connected"; };
        c.onDisconnected = [this] { log << "disconnected"; };
        c.onStreamContent = [this](const StreamContentPayload& p) { log << "stream:" + p.content.value_or("-"); };
        c.onThreadCancelled = [this](const QString& id) { log << "cancelled:" + id; };
    }
    int count(const QString& entry) const { return int(log.count(entry)); }
};

struct ConnectOutcome {
    bool done = false;
    std::optional<AuthError> error;
};

MessageStreamingServiceProtocol::ConnectCompletion record(ConnectOutcome& outcome)
{
    return [&outcome](std::optional<AuthError> error) {
        outcome.done = true;
        outcome.error = std::move(error);
    };
}

SendMessageRequest chatRequest(const QString& text)
{
    SendMessageRequest request;
    request.model = "m";
    request.modelName = "Model";
    request.threadID = "t1";
    request.userMessage = text;
    request.userWrapper = text;
    return request;
}

class MessageStreamingServiceTest : public ::testing::Test {
protected:
    MessageStreamingService::Options options(std::chrono::milliseconds ping = std::chrono::seconds(25))
    {
        MessageStreamingService::Options o;
        o.socketBaseURL = [this] { return base; };
        o.clock = [this] { return now; };
        o.pingInterval = ping;
        return o;
    }

    bool connectAndWait(MessageStreamingService& service, const QString& token = "tok")
    {
        ConnectOutcome outcome;
        service.connect(token, record(outcome));
        return FakeTaskSocketServer::waitFor([&] { return outcome.done; }) && !outcome.error;
    }

    FakeTaskSocketServer server;
    QUrl base = server.baseURL();
    qint64 now = 0;
};

TEST_F(MessageStreamingServiceTest, TokenTravelsPercentEncodedAsOneQueryValue)
{
    const QString token = QString::fromUtf8("a+b/c=d&e f%\u00FC");
    MessageStreamingService service(options());
    ASSERT_TRUE(connectAndWait(service, token));
    ASSERT_EQ(server.connectionCount(), 1);
    const QUrl url = server.requestURLs().first();
    EXPECT_EQ(url.path(), "/tasks/ws");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded), token);
    EXPECT_EQ(QUrlQuery(url).queryItems().size(), 1);

    EXPECT_EQ(MessageStreamingService::socketURL(QUrl("wss://h.example/"), "t")->toString(),
              "wss://h.example//tasks/ws?token=t");
    EXPECT_FALSE(MessageStreamingService::socketURL(QUrl(), "t"));
    EXPECT_FALSE(MessageStreamingService::socketURL(QUrl("https://h.example"), "t"));
}

TEST_F(MessageStreamingServiceTest, UnformableURLFailsWithUnknownAndKeepsNoToken)
{
    base = QUrl();
    MessageStreamingService service(options());
    Recorder recorder;
    recorder.attach(service);
    ConnectOutcome outcome;
    service.connect("tok", record(outcome));
    EXPECT_FALSE(outcome.done); // never from within connect
    ASSERT_TRUE(FakeTaskSocketServer::waitFor([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), AuthError::Kind::unknown);

    service.sendMessage(chatRequest("hi"));
    service.cancelThread("t1", "k");
    EXPECT_EQ(recorder.log, QStringList({"error:" + MessageStreamingService::noTokenMessage(),
                                         "error:" + MessageStreamingService::noTokenMessage()}));
}

TEST_F(MessageStreamingServiceTest, LivenessAtZeroThirtyFiveAndThirtySixSeconds)
{
    MessageStreamingService service(options(std::chrono::milliseconds(200)));
    EXPECT_FALSE(service.isConnectionAlive(10));
    ASSERT_TRUE(connectAndWait(service));
    EXPECT_TRUE(service.isConnectionAlive(10));
    now = 35'000;
    EXPECT_TRUE(service.isConnectionAlive(10));
    now = 36'000;
    EXPECT_FALSE(service.isConnectionAlive(10));
    // The next answered ping makes it alive again.
    EXPECT_TRUE(FakeTaskSocketServer::waitFor([&] { return service.isConnectionAlive(10); }));

    // A second connect while open is answered at once and opens nothing new, whatever the token.
    ASSERT_TRUE(connectAndWait(service, "other"));
    EXPECT_EQ(server.connectionCount(), 1);

    service.disconnect();
    EXPECT_FALSE(service.isConnected());
    EXPECT_FALSE(service.isConnectionAlive(10));
}

TEST_F(MessageStreamingServiceTest, FramesSentWhileOpeningGoOutInOrder)
{
    MessageStreamingService service(options());
    Recorder recorder;
    recorder.attach(service);
    ConnectOutcome outcome;
    service.connect("tok", record(outcome));
    service.sendMessage(chatRequest("first"));
    service.cancelThread("t1", "task-1");
    service.sendMessage(chatRequest("second"));
    ASSERT_TRUE(server.waitForTexts(3));
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.receivedTexts()[0].toUtf8()).object(),
              makeSendMessageFrame(chatRequest("first")));
    EXPECT_EQ(QJsonDocument::fromJson(server.receivedTexts()[1].toUtf8()).object(),
              makeCancelThreadFrame("t1", "task-1"));
    EXPECT_EQ(QJsonDocument::fromJson(server.receivedTexts()[2].toUtf8()).object(),
              makeSendMessageFrame(chatRequest("second")));
    EXPECT_TRUE(FakeTaskSocketServer::waitFor([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(recorder.log, QStringList{"connected"});
}

TEST_F(MessageStreamingServiceTest, SendReconnectsWithTheLastToken)
{
    MessageStreamingService service(options());
    ASSERT_TRUE(connectAndWait(service, "secret-token"));
    service.disconnect();
    service.sendMessage(chatRequest("again"));
    ASSERT_TRUE(server.waitForTexts(1));
    ASSERT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(QUrlQuery(server.requestURLs()[1]).queryItemValue("token"), "secret-token");
    EXPECT_TRUE(service.isConnected());
}

// An attempt that fails, or is given up, takes its waiting completions and frames with it: they
// are reported, and nothing goes out later on another connection.
TEST_F(MessageStreamingServiceTest, FailedOrAbandonedAttemptDropsWhatWaitedForIt)
{
    struct Case {
        const char* name;
        bool refuse; // else: disconnect while opening
        AuthError::Kind completionError;
    };
    for (const Case& c : {Case{"refused", true, AuthError::Kind::networkError},
                          Case{"disconnected", false, AuthError::Kind::cancelled}}) {
        SCOPED_TRACE(c.name);
        FakeTaskSocketServer target;
        base = target.baseURL();
        if (c.refuse)
            target.stopListening();
        MessageStreamingService service(options());
        Recorder recorder;
        recorder.attach(service);
        ConnectOutcome outcome;
        service.connect("tok", record(outcome));
        service.sendMessage(chatRequest("lost"));
        service.cancelThread("t1", "k");
        if (!c.refuse)
            service.disconnect();
        ASSERT_TRUE(FakeTaskSocketServer::waitFor([&] { return outcome.done; }));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), c.completionError);

        const QString dropped = "error:" + MessageStreamingService::networkNotActiveMessage();
        EXPECT_EQ(recorder.count(dropped), 2);
        if (c.refuse) {
            ASSERT_FALSE(recorder.log.isEmpty());
            EXPECT_TRUE(recorder.log.first().startsWith("error:connection closed: "));
            EXPECT_EQ(recorder.log.last(), "disconnected");
        } else {
            EXPECT_EQ(recorder.count("disconnected"), 0); // an explicit disconnect reports no end
        }

        // A later connection carries only what is sent on it.
        base = server.baseURL();
        const int before = int(server.receivedTexts().size());
        ASSERT_TRUE(connectAndWait(service));
        service.sendMessage(chatRequest("fresh"));
        ASSERT_TRUE(server.waitForTexts(before + 1));
        QTest::qWait(50);
        ASSERT_EQ(server.receivedTexts().size(), before + 1);
        EXPECT_EQ(QJsonDocument::fromJson(server.receivedTexts().last().toUtf8()).object().value("user_message"), "fresh");
        service.disconnect();
    }
}

TEST_F(MessageStreamingServiceTest, TeardownReportsThenGoesIdle)
{
    struct Case {
        const char* name;
        std::function<void(FakeTaskSocketServer&)> act;
        QString error;
    };
    const Case cases[] = {
        {"peer closes", [](auto& s) { s.closeLast(QWebSocketProtocol::CloseCodeGoingAway); }, "error:Socket closed: 1001"},
        {"peer drops", [](auto& s) { s.abortLast(); }, "error:receive error: The remote host closed the connection"},
        {"oversized message", [](auto& s) { s.sendText(QString(4096, 'x')); }, "error:Socket closed: 1009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = options();
        o.maxIncomingMessageSize = 1024;
        MessageStreamingService service(o);
        Recorder recorder;
        recorder.attach(service);
        const int connections = server.connectionCount() + 1;
        ASSERT_TRUE(connectAndWait(service));
        ASSERT_TRUE(server.waitForConnections(connections));
        c.act(server);
        ASSERT_TRUE(FakeTaskSocketServer::waitFor([&] { return recorder.count("disconnected") > 0; }));
        QTest::qWait(50); // late reports of the dropped socket change nothing
        EXPECT_EQ(recorder.log, QStringList({"connected", c.error, "disconnected"}));
        EXPECT_FALSE(service.isConnected());
        EXPECT_FALSE(service.isConnectionAlive(10));
    }
}

TEST_F(MessageStreamingServiceTest, ReceivesTextFramesInOrderAndSkipsBinary)
{
    MessageStreamingService service(options());
    Recorder recorder;
    recorder.attach(service);
    ASSERT_TRUE(connectAndWait(service));
    ASSERT_TRUE(server.waitFor([&] { return server.lastClient() != nullptr; }));
    server.sendText(R"({"event": "stream", "thread_id": "t", "type": "content", "content": "a"})");
    server.sendBinary(R"({"event": "stream", "thread_id": "t", "type": "content", "content": "binary"})");
    server.sendText("garbage");
    server.sendText(R"({"error": "quota"})");
    server.sendText(R"({"event": "thread_cancelled", "thread_id": "t"})");
    server.sendText(R"({"event": "stream", "thread_id": "t", "type": "content", "content": "b"})");
    ASSERT_TRUE(FakeTaskSocketServer::waitFor([&] { return recorder.count("stream:b") == 1; }));
    EXPECT_EQ(recorder.log, QStringList({"connected", "stream:a", "error:quota", "cancelled:t", "stream:b"}));

    service.disconnect();
    service.disconnect(); // idle: nothing happens
    EXPECT_EQ(recorder.log.size(), 5);
}

} // namespace
