// The stand-in's task socket over a real WebSocket: who may connect, the scripted reply stream, stopping it.
#include "SocketClient.h"
#include "support/DevService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

using velmor::test::Http;
using velmor::test::Reply;
using velmor::test::SocketClient;
using velmor::test::eventOf;
using velmor::test::field;
using velmor::test::isTaskEvent;
using velmor::test::sendMessageFrame;
using velmor::test::signIn;
using velmor::test::waitMs;

// The frames of one reply in a thread, the task events left out, with runs of stream frames of one
// type folded into one "stream:<type>" entry: the shape of the exchange at a glance.
QStringList shapeOf(const QList<QJsonObject>& frames, const QString& threadId)
{
    QStringList shape;
    for (const QJsonObject& frame : frames) {
        if (isTaskEvent(frame))
            continue;
        const QString thread = eventOf(frame) == "new_assistant_message"
            ? field(frame.value("message").toObject(), "thread_id")
            : field(frame, "thread_id");
        if (thread != threadId)
            continue;
        const QString entry = eventOf(frame) == "stream" ? "stream:" + field(frame, "type") : eventOf(frame);
        if (shape.isEmpty() || shape.last() != entry)
            shape.append(entry);
    }
    return shape;
}

QString joinedChunks(const QList<QJsonObject>& frames, const QString& threadId, const QString& type, int maxChunk)
{
    QString text;
    for (const QJsonObject& frame : frames) {
        if (eventOf(frame) != "stream" || field(frame, "thread_id") != threadId || field(frame, "type") != type)
            continue;
        const QString chunk = field(frame, "content");
        EXPECT_FALSE(chunk.isEmpty());
        EXPECT_LE(chunk.size(), maxChunk + 1); // one more only to keep a surrogate pair whole
        text += chunk;
    }
    return text;
}

TEST(TaskSocket, OnlyAStandingSessionMayConnectAndItsPingsAreAnswered)
{
    velmor::test::DevService service;
    Http http(service.baseUrl());
    const QString token = signIn(http, service.email(), service.password());
    const Reply session = http.login(service.email(), service.password());

    SocketClient good(service.wsBaseUrl(), SocketClient::taskPath(token));
    ASSERT_TRUE(good.waitOpen());
    good.socket().ping("are you there");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !good.pongs.isEmpty(); }, waitMs));
    EXPECT_EQ(good.pongs.first(), QByteArray("are you there"));

    // A password change from another sign-in ends this one's session, and so its token.
    const Reply changed = http.post("/auth/change-password",
                                    {{"old_password", service.password()}, {"new_password", "a brand new one"}},
                                    session.text("access_token"));
    ASSERT_EQ(changed.status, 200) << changed.raw.constData();

    struct Case {
        const char* name;
        QString pathAndQuery;
    };
    const std::vector<Case> cases{
        {"no token", "/tasks/ws"},
        {"empty token", "/tasks/ws?token="},
        {"garbage token", SocketClient::taskPath("not a token & more")},
        {"refresh token", SocketClient::taskPath(session.text("refresh_token"))},
        {"token of an ended session", SocketClient::taskPath(token)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketClient refused(service.wsBaseUrl(), c.pathAndQuery);
        ASSERT_TRUE(refused.waitClosed());
        EXPECT_EQ(refused.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        EXPECT_TRUE(refused.frames.isEmpty());
    }
    // Another path does not even upgrade, whatever token it carries.
    SocketClient elsewhere(service.wsBaseUrl(), "/tasks/other?token=" + QUrl::toPercentEncoding(session.text("access_token")));
    EXPECT_FALSE(elsewhere.waitOpen());
    // A plain request to the socket's path is told to upgrade.
    EXPECT_EQ(http.get("/tasks/ws", session.text("access_token")).status, 426);

    // The socket opened before the session ended is cut at its next frame.
    good.send(sendMessageFrame("", "still there?"));
    ASSERT_TRUE(good.waitClosed());
    EXPECT_EQ(good.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(good.frames.isEmpty());

    // The session that changed the password still connects.
    SocketClient kept(service.wsBaseUrl(), SocketClient::taskPath(session.text("access_token")));
    EXPECT_TRUE(kept.waitOpen());
}

TEST(TaskSocket, ExpiredTokenIsRefused)
{
    velmor::test::DevService service({"--token-lifetime", "1"});
    Http http(service.baseUrl());
    const QString token = signIn(http, service.email(), service.password());
    QTest::qWait(2200); // "exp" lies at most lifetime + 1 s ahead
    SocketClient refused(service.wsBaseUrl(), SocketClient::taskPath(token));
    ASSERT_TRUE(refused.waitClosed());
    EXPECT_EQ(refused.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
}

TEST(TaskSocket, MessageStreamsAScriptedReplyThatMatchesTheStoredMessage)
{
    constexpr int chunkChars = 7;
    velmor::test::DevService service({"--chunk-ms", "0", "--chunk-chars", QString::number(chunkChars)});
    Http http(service.baseUrl());
    SocketClient client(service.wsBaseUrl(), SocketClient::taskPath(signIn(http, service.email(), service.password())));
    ASSERT_TRUE(client.waitOpen());

    const QString userText = QStringLiteral("Hello *world* \u2728, a rocket \U0001F680\nand a second line");
    const QString clientMessageId = QStringLiteral("65f0c0de0123456789abcdef");
    QJsonObject request = sendMessageFrame("", userText);
    request["reasoning_effort"] = "medium";
    request["verbosity"] = "low";
    request["message_id"] = clientMessageId;
    client.send(request);

    const auto completed = client.waitForEvent("task.completed");
    ASSERT_TRUE(completed);
    const QString threadId = field(*completed, "thread_id");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(threadId).hasMatch()) << threadId.toStdString();
    for (const QJsonObject& frame : client.frames)
        EXPECT_FALSE(frame.contains("error")) << QJsonDocument(frame).toJson().constData();

    EXPECT_EQ(shapeOf(client.frames, threadId),
              QStringList({"start_stream", "stream:reasoning_content", "stream:content", "end_stream",
                           "new_assistant_message", "thread_name_created"}));
    // The task frames bracket the reply and name one task.
    ASSERT_GE(client.frames.size(), 2);
    EXPECT_EQ(eventOf(client.frames.first()), "task.created");
    EXPECT_EQ(eventOf(client.frames.last()), "task.completed");
    EXPECT_FALSE(field(client.frames.first(), "task_id").isEmpty());
    EXPECT_EQ(field(client.frames.first(), "task_id"), field(client.frames.last(), "task_id"));

    const QJsonObject start = *client.waitForEvent("start_stream", threadId);
    const QJsonObject end = *client.waitForEvent("end_stream", threadId);
    const QJsonObject message = client.waitForEvent("new_assistant_message")->value("message").toObject();
    const QJsonObject named = *client.waitForEvent("thread_name_created", threadId);

    // One message ID from start to finish (the client's own ID went to the user's message).
    const QString messageId = field(start, "message_id");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(messageId).hasMatch());
    EXPECT_NE(messageId, clientMessageId);
    EXPECT_EQ(field(end, "message_id"), messageId);
    EXPECT_EQ(field(message, "message_id"), messageId);
    EXPECT_EQ(field(message, "thread_id"), threadId);
    EXPECT_EQ(field(message, "sender"), "assistant");
    EXPECT_EQ(field(message, "model"), "velmor-test-model");
    EXPECT_EQ(field(message, "verbosity"), "low");
    EXPECT_TRUE(field(message, "timestamp").endsWith('Z')) << field(message, "timestamp").toStdString();
    EXPECT_EQ(field(end, "status"), "completed");
    EXPECT_EQ(field(end, "model"), "velmor-test-model");
    EXPECT_EQ(field(end, "reasoning_effort"), "medium");
    EXPECT_EQ(field(end, "verbosity"), "low");

    // The chunks add up to exactly the message that was stored.
    const QJsonArray content = message.value("content").toArray();
    ASSERT_EQ(content.size(), 1);
    EXPECT_EQ(field(content.at(0).toObject(), "type"), "text");
    const QString text = field(content.at(0).toObject(), "text");
    EXPECT_EQ(joinedChunks(client.frames, threadId, "content", chunkChars), text);
    const QJsonObject reasoning = message.value("reasoning").toObject();
    EXPECT_EQ(field(reasoning, "effort"), "medium");
    EXPECT_EQ(field(reasoning.value("summary").toObject(), "type"), "summary_text");
    EXPECT_EQ(joinedChunks(client.frames, threadId, "reasoning_content", chunkChars),
              field(reasoning.value("summary").toObject(), "text"));

    // The reply is Markdown with every kind of block, and quotes the user.
    for (const char* piece : {"> Hello *world* \u2728, a rocket \U0001F680\n> and a second line", "\n## ", "\n### ",
                              "\n- ", "\n| Measure | Value |\n|---|---:|\n", "\n```cpp\n", "$e^{i\\pi}+1=0$",
                              "\n$$\\int_0^1 x^2\\,dx=\\frac{1}{3}$$\n"})
        EXPECT_TRUE(("\n" + text).contains(QString::fromUtf8(piece))) << piece;

    const QString threadName = field(named, "thread_name");
    EXPECT_FALSE(threadName.trimmed().isEmpty());
    EXPECT_EQ(field(end, "thread_name"), threadName);

    // A second message in the same thread: no reasoning asked, and the thread already has its name.
    const qsizetype before = client.frames.size();
    client.send(sendMessageFrame(threadId, "Once more"));
    ASSERT_TRUE(client.waitForEvent("task.completed", threadId, before));
    const QList<QJsonObject> second = client.frames.mid(before);
    EXPECT_EQ(shapeOf(second, threadId), QStringList({"start_stream", "stream:content", "end_stream", "new_assistant_message"}));
    const QJsonObject secondMessage = client.waitForEvent("new_assistant_message", {}, before)->value("message").toObject();
    EXPECT_NE(field(secondMessage, "message_id"), messageId);
    EXPECT_FALSE(secondMessage.contains("reasoning"));
    EXPECT_EQ(field(*client.waitForEvent("end_stream", threadId, before), "thread_name"), threadName);
}

TEST(TaskSocket, RefusedFramesAreAnsweredWithAnErrorAndLeaveTheSocketOpen)
{
    velmor::test::DevService service({"--chunk-ms", "0", "--chunk-chars", "500"});
    Http http(service.baseUrl());
    ASSERT_EQ(http.registerUser("bob").status, 201);
    SocketClient alice(service.wsBaseUrl(), SocketClient::taskPath(signIn(http, service.email(), service.password())));
    SocketClient bob(service.wsBaseUrl(), SocketClient::taskPath(signIn(http, "bob", "correct horse")));
    ASSERT_TRUE(alice.waitOpen());
    ASSERT_TRUE(bob.waitOpen());

    bob.send(sendMessageFrame("", "Bob's own thread"));
    const auto bobsReply = bob.waitForEvent("task.completed");
    ASSERT_TRUE(bobsReply);
    const QString bobsThread = field(*bobsReply, "thread_id");
    const qsizetype bobsFrames = bob.frames.size();

    QJsonObject withoutModel = sendMessageFrame("", "hi");
    withoutModel.remove("model");
    QJsonObject flagAsText = sendMessageFrame("", "hi");
    flagAsText["summary_update_instant"] = "false";
    QJsonObject numericMessageId = sendMessageFrame("", "hi");
    numericMessageId["message_id"] = 42;

    struct Case {
        const char* name;
        QString frame;
    };
    auto compact = [](const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); };
    const std::vector<Case> cases{
        {"not JSON", "hello"},
        {"a JSON array", "[]"},
        {"no action", "{}"},
        {"unknown action", R"({"action":"delete_everything"})"},
        {"message without model", compact(withoutModel)},
        {"summary flag as text", compact(flagAsText)},
        {"message ID as a number", compact(numericMessageId)},
        {"unknown thread", compact(sendMessageFrame("0123456789abcdef01234567", "hi"))},
        {"another user's thread", compact(sendMessageFrame(bobsThread, "let me in"))},
        {"cancel without task ID", compact({{"action", "cancel_thread"}, {"thread_id", bobsThread}})},
        {"cancel another user's thread", compact({{"action", "cancel_thread"}, {"thread_id", bobsThread}, {"task_id", ""}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = alice.frames.size();
        alice.sendRaw(c.frame);
        const auto answer = alice.waitForError(before);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->contains("event"));
        EXPECT_FALSE(field(*answer, "error").isEmpty());
        QTest::qWait(20);
        EXPECT_EQ(alice.frames.size(), before + 1) << "nothing but the error";
        EXPECT_TRUE(alice.isOpen());
    }
    // Nothing Alice tried reached Bob's thread.
    EXPECT_EQ(bob.frames.size(), bobsFrames);

    const qsizetype before = bob.frames.size();
    bob.send({{"action", "cancel_thread"}, {"thread_id", bobsThread}, {"task_id", ""}});
    const auto idle = bob.waitForError(before);
    ASSERT_TRUE(idle) << "a thread with no running reply has nothing to cancel";
}

TEST(TaskSocket, CancelStopsTheRunningReplyOfThatThreadAndKeepsWhatItSaid)
{
    velmor::test::DevService service({"--chunk-ms", "40", "--chunk-chars", "4"});
    Http http(service.baseUrl());
    const QString token = signIn(http, service.email(), service.password());
    SocketClient client(service.wsBaseUrl(), SocketClient::taskPath(token));
    ASSERT_TRUE(client.waitOpen());

    client.send(sendMessageFrame("", "Stop me"));
    const auto created = client.waitForEvent("task.created");
    ASSERT_TRUE(created);
    const QString threadId = field(*created, "thread_id");
    const QString taskId = field(*created, "task_id");
    ASSERT_TRUE(client.waitForEvent("stream", threadId));

    // Another task's ID does not stop this reply.
    qsizetype before = client.frames.size();
    client.send({{"action", "cancel_thread"}, {"thread_id", threadId}, {"task_id", "ffffffffffffffffffffffff"}});
    ASSERT_TRUE(client.waitForError(before));
    ASSERT_TRUE(client.waitForEvent("stream", threadId, client.frames.size()));

    client.send({{"action", "cancel_thread"}, {"thread_id", threadId}, {"task_id", taskId}});
    const auto cancelled = client.waitForEvent("thread_cancelled");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(field(*cancelled, "thread_id"), threadId);
    EXPECT_EQ(cancelled->keys(), QStringList({"event", "thread_id"}));

    const qsizetype afterCancel = client.frames.size();
    QTest::qWait(300);
    EXPECT_EQ(client.frames.size(), afterCancel) << "the stream went on after the cancel";
    for (const QJsonObject& frame : client.frames) {
        EXPECT_NE(eventOf(frame), "end_stream");
        EXPECT_NE(eventOf(frame), "new_assistant_message");
    }

    // Stopped once, there is nothing left to stop.
    before = client.frames.size();
    client.send({{"action", "cancel_thread"}, {"thread_id", threadId}, {"task_id", taskId}});
    EXPECT_TRUE(client.waitForError(before));

    // What streamed before the stop is kept, under the ID the stream announced, and nothing more.
    const Reply thread = http.get("/conversations/" + threadId, token);
    ASSERT_EQ(thread.status, 200) << thread.raw.constData();
    EXPECT_EQ(thread.text("status"), "completed");
    const QJsonArray messages = thread.json.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    const QJsonObject partial = messages.at(1).toObject();
    EXPECT_EQ(field(partial, "sender"), "assistant");
    EXPECT_EQ(field(partial, "message_id"), field(*client.waitForEvent("start_stream", threadId), "message_id"));
    const QString streamed = joinedChunks(client.frames, threadId, "content", 4);
    EXPECT_FALSE(streamed.isEmpty());
    EXPECT_EQ(field(partial.value("content").toArray().at(0).toObject(), "text"), streamed);
    const QJsonObject task = http.get("/conversations/tasks/" + threadId, token).json.value("tasks").toArray().at(0).toObject();
    EXPECT_EQ(field(task, "status"), "cancelled");

    // Stopped before a word of its text, a reply leaves no message behind.
    velmor::test::DevService slow({"--chunk-ms", "0", "--task-step-ms", "1000"});
    Http slowHttp(slow.baseUrl());
    const QString slowToken = signIn(slowHttp, slow.email(), slow.password());
    SocketClient slowClient(slow.wsBaseUrl(), SocketClient::taskPath(slowToken));
    ASSERT_TRUE(slowClient.waitOpen());
    slowClient.send(sendMessageFrame("", "/task Count the stars"));
    const auto working = slowClient.waitForEvent("stream");
    ASSERT_TRUE(working);
    const QString slowThread = field(*working, "thread_id");
    slowClient.send({{"action", "cancel_thread"}, {"thread_id", slowThread}, {"task_id", ""}});
    ASSERT_TRUE(slowClient.waitForEvent("thread_cancelled", slowThread));
    const Reply untouched = slowHttp.get("/conversations/" + slowThread, slowToken);
    EXPECT_EQ(untouched.text("status"), "completed");
    EXPECT_EQ(untouched.json.value("messages").toArray().size(), 1) << "only the user's message";
}

} // namespace
