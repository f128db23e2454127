// The stand-in's conversation paths over real HTTP: threads, catalogue pages, the socket's replies
// seen over REST, favourites, share links, uploads, and what another user gets to see.
#include "FormBody.h"
#include "SocketClient.h"
#include "support/DevService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

using velmor::test::FormPart;
using velmor::test::Http;
using velmor::test::Reply;
using velmor::test::SocketClient;
using velmor::test::eventOf;
using velmor::test::field;
using velmor::test::formBody;
using velmor::test::sendMessageFrame;

QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

QStringList idsOf(const QJsonArray& entries, const char* key)
{
    QStringList ids;
    for (const QJsonValue& entry : entries)
        ids.append(entry.toObject().value(QLatin1String(key)).toString());
    return ids;
}

// Every time the service writes: ISO 8601 with milliseconds and a zone.
QDateTime timeOf(const QJsonObject& record, const char* key)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"));
    const QString text = record.value(QLatin1String(key)).toString();
    EXPECT_TRUE(shape.match(text).hasMatch()) << key << " = " << text.toStdString();
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

FormPart text(const QByteArray& name, const QByteArray& value)
{
    return {name, std::nullopt, {}, value};
}

FormPart file(const QByteArray& fileName, const QByteArray& contentType, const QByteArray& data)
{
    return {"files", fileName, contentType, data};
}

const QByteArray boundary = velmor::test::formBoundary;
const QString imagePath = QStringLiteral("/conversations/image_interpret");
const QString filePath = QStringLiteral("/conversations/openai_file_interpret");

class ConversationTest : public ::testing::Test {
protected:
    Reply login(const QString& name, const QString& password)
    {
        const Reply session = http.login(name, password);
        EXPECT_EQ(session.status, 200) << session.raw.constData();
        return session;
    }

    Reply create(const QJsonObject& body, const QString& as = {})
    {
        return http.post(QStringLiteral("/conversations/"), body, as.isEmpty() ? token : as);
    }

    // A new thread of the demo user; its ID.
    QString newThread(const QJsonObject& extra = {})
    {
        QJsonObject body{{"llm_provider", "openai"}, {"realtime_active", false}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const Reply created = create(body);
        EXPECT_EQ(created.status, 201) << created.raw.constData();
        return created.text("thread_id");
    }

    Reply upload(const QString& path, const QList<FormPart>& parts, const QString& as = {})
    {
        return http.sendTyped("POST", path, formBody(boundary, parts), "multipart/form-data; boundary=" + boundary,
                              as.isEmpty() ? token : as);
    }

    // Adds a user message (with one small file) to a thread; the message's ID.
    QString addMessage(const QString& threadId, const QByteArray& words)
    {
        const Reply sent = upload(filePath, {text("thread_id", threadId.toUtf8()), text("user_message", words),
                                             file("note.txt", "text/plain", words)});
        EXPECT_EQ(sent.status, 200) << sent.raw.constData();
        const QJsonArray messages = sent.json.value("messages").toArray();
        return messages.isEmpty() ? QString() : field(messages.last().toObject(), "message_id");
    }

    velmor::test::DevService service{{"--chunk-ms", "0", "--chunk-chars", "400"}};
    Http http{service.baseUrl()};
    Reply session = login(service.email(), service.password());
    QString token = session.text("access_token");
    QString userId = session.text("user_id");
};

TEST_F(ConversationTest, ThreadsAreCreatedReadRenamedMovedAndDeleted)
{
    const Reply plain = create({{"llm_provider", "openai"}, {"realtime_active", false}});
    ASSERT_EQ(plain.status, 201) << plain.raw.constData();
    const QString id = plain.text("thread_id");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(id).hasMatch()) << id.toStdString();
    const QDateTime created = timeOf(plain.json, "created_at");
    EXPECT_EQ(timeOf(plain.json, "updated_at"), created);
    // Absent optional fields are left out, not written as null.
    const QJsonObject expected{{"thread_id", id},         {"user_id", userId},         {"llm_provider", "openai"},
                               {"name", "New Thread"},     {"type", "message"},         {"is_visible", true},
                               {"realtime_active", false}, {"created_at", plain.json.value("created_at")},
                               {"updated_at", plain.json.value("updated_at")}, {"messages", QJsonArray()}};
    EXPECT_EQ(plain.json, expected);
    EXPECT_EQ(http.get("/conversations/" + id, token).json, expected);

    const Reply full = create({{"llm_provider", "openai"}, {"model", " gpt-test "}, {"name", "  Plans "},
                               {"project_id", "p1"}, {"realtime_active", true}});
    ASSERT_EQ(full.status, 201) << full.raw.constData();
    EXPECT_EQ(full.text("model"), "gpt-test");
    EXPECT_EQ(full.text("name"), "Plans");
    EXPECT_EQ(full.text("project_id"), "p1");
    EXPECT_EQ(full.text("type"), "project");
    EXPECT_EQ(full.json.value("realtime_active"), QJsonValue(true));

    // Every change answers the changed thread and moves its update time forward, however fast they come.
    QDateTime updated = created;
    auto expectChanged = [&](const Reply& reply) {
        EXPECT_EQ(reply.status, 200) << reply.raw.constData();
        EXPECT_EQ(reply.text("thread_id"), id);
        EXPECT_EQ(timeOf(reply.json, "created_at"), created);
        const QDateTime now = timeOf(reply.json, "updated_at");
        EXPECT_GT(now, updated);
        updated = now;
    };
    const Reply renamed = http.put("/conversations/" + id + "/name", {{"name", "  Trip to Oslo  "}}, token);
    expectChanged(renamed);
    EXPECT_EQ(renamed.text("name"), "Trip to Oslo");
    const Reply moved = http.put("/conversations/" + id + "/project", {{"project_id", "p2"}}, token);
    expectChanged(moved);
    EXPECT_EQ(moved.text("project_id"), "p2");
    EXPECT_EQ(moved.text("type"), "project");
    const Reply project = http.get("/conversations/cursor?limit=10&project_id=p2&type=project", token);
    EXPECT_EQ(idsOf(project.json.value("threads").toArray(), "thread_id"), QStringList{id});
    const Reply removed = http.del("/conversations/" + id + "/project", token);
    expectChanged(removed);
    EXPECT_FALSE(removed.json.contains("project_id"));
    EXPECT_EQ(removed.text("type"), "message");
    EXPECT_EQ(http.get("/conversations/" + id, token).text("name"), "Trip to Oslo");

    const Reply deleted = http.del("/conversations/" + id, token);
    EXPECT_EQ(deleted.status, 204);
    EXPECT_TRUE(deleted.raw.isEmpty());
    for (const Reply& gone : {http.get("/conversations/" + id, token), http.del("/conversations/" + id, token)}) {
        EXPECT_EQ(gone.status, 404);
        EXPECT_EQ(gone.detailText(), "Thread not found");
    }
    EXPECT_EQ(idsOf(http.get("/conversations/cursor", token).json.value("threads").toArray(), "thread_id"),
              QStringList{full.text("thread_id")});

    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
    };
    const QString other = full.text("thread_id");
    const std::vector<Case> refused{
        {"no provider", "POST", "/conversations/", R"({"realtime_active":false})"},
        {"blank provider", "POST", "/conversations/", R"({"llm_provider":"  ","realtime_active":false})"},
        {"realtime flag as text", "POST", "/conversations/", R"({"llm_provider":"openai","realtime_active":"false"})"},
        {"name as a number", "POST", "/conversations/", R"({"llm_provider":"openai","name":5})"},
        {"not JSON", "POST", "/conversations/", "llm_provider=openai"},
        {"rename without name", "PUT", "/conversations/" + other + "/name", "{}"},
        {"blank name", "PUT", "/conversations/" + other + "/name", R"({"name":" \n "})"},
        {"project as a number", "PUT", "/conversations/" + other + "/project", R"({"project_id":7})"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply reply = http.send(c.method, c.path, c.body, token);
        EXPECT_EQ(reply.status, 422) << reply.raw.constData();
        EXPECT_TRUE(reply.json.value("detail").isString());
    }
    EXPECT_EQ(http.get("/conversations/" + other, token).text("name"), "Plans");
    // An encoded slash stays inside the ID: it never reaches another path.
    const Reply encoded = http.get("/conversations/" + other + "%2Fname", token);
    EXPECT_EQ(encoded.status, 404) << encoded.raw.constData();
    EXPECT_EQ(encoded.detailText(), "Thread not found");
    EXPECT_EQ(http.get("/conversations/" + other + "/name", token).status, 405);
}

TEST_F(ConversationTest, CataloguePagesFollowTheCursorNewestChangeFirst)
{
    QStringList threads;
    for (int i = 0; i < 5; ++i)
        threads.append(newThread({{"name", QStringLiteral("Thread %1").arg(i)}}));
    // A change brings a thread to the front.
    ASSERT_EQ(http.put("/conversations/" + threads[1] + "/name", {{"name", "Renamed"}}, token).status, 200);

    const Reply first = http.get("/conversations/cursor?limit=2", token);
    ASSERT_EQ(first.status, 200) << first.raw.constData();
    EXPECT_EQ(first.json.value("limit"), QJsonValue(2));
    EXPECT_EQ(first.json.value("has_more"), QJsonValue(true));
    const QJsonArray firstThreads = first.json.value("threads").toArray();
    EXPECT_EQ(idsOf(firstThreads, "thread_id"), QStringList({threads[1], threads[4]}));
    EXPECT_FALSE(firstThreads.at(0).toObject().contains("messages")) << "catalogue entries carry no messages";
    EXPECT_GE(timeOf(firstThreads.at(0).toObject(), "updated_at"), timeOf(firstThreads.at(1).toObject(), "updated_at"));
    const QString cursor = first.text("next_cursor");
    ASSERT_FALSE(cursor.isEmpty());

    // The cursor holds its place: a thread made or deleted meanwhile neither repeats nor skips one.
    const QString newer = newThread();
    ASSERT_EQ(http.del("/conversations/" + threads[3], token).status, 204);
    const Reply rest = http.get("/conversations/cursor?limit=2&cursor=" + QUrl::toPercentEncoding(cursor), token);
    ASSERT_EQ(rest.status, 200) << rest.raw.constData();
    EXPECT_EQ(idsOf(rest.json.value("threads").toArray(), "thread_id"), QStringList({threads[2], threads[0]}));
    EXPECT_EQ(rest.json.value("has_more"), QJsonValue(false));
    EXPECT_FALSE(rest.json.contains("next_cursor"));

    const Reply all = http.get("/conversations/cursor", token);
    EXPECT_EQ(all.json.value("limit"), QJsonValue(20));
    EXPECT_EQ(idsOf(all.json.value("threads").toArray(), "thread_id"),
              QStringList({newer, threads[1], threads[4], threads[2], threads[0]}));

    struct Case {
        const char* query;
        int status;
        int limit;
    };
    const std::vector<Case> cases{
        {"limit=1000", 200, 100}, {"limit=1", 200, 1},     {"limit=0", 422, 0},
        {"limit=-3", 422, 0},     {"limit=abc", 422, 0},   {"limit=2&cursor=not-a-cursor", 422, 0},
        {"limit=2&cursor=%20", 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Reply reply = http.get(QStringLiteral("/conversations/cursor?") + c.query, token);
        EXPECT_EQ(reply.status, c.status) << reply.raw.constData();
        if (c.status == 200)
            EXPECT_EQ(reply.json.value("limit"), QJsonValue(c.limit));
        else
            EXPECT_TRUE(reply.json.value("detail").isString());
    }
}

TEST_F(ConversationTest, SocketRepliesShowOverRest)
{
    SocketClient socket(service.wsBaseUrl(), SocketClient::taskPath(token));
    ASSERT_TRUE(socket.waitOpen());

    // A thread made over REST, then talked to over the socket.
    const QString restThread = newThread();
    socket.send(sendMessageFrame(restThread, "Hello from REST"));
    const auto done = socket.waitForEvent("task.completed", restThread);
    ASSERT_TRUE(done);
    const QJsonObject started = *socket.waitForEvent("start_stream", restThread);
    const QJsonObject answer = socket.waitForEvent("new_assistant_message")->value("message").toObject();
    const QString name = field(*socket.waitForEvent("thread_name_created", restThread), "thread_name");

    const Reply thread = http.get("/conversations/" + restThread, token);
    ASSERT_EQ(thread.status, 200) << thread.raw.constData();
    EXPECT_EQ(thread.text("name"), name);
    EXPECT_EQ(thread.text("status"), "completed");
    EXPECT_EQ(thread.text("model"), "velmor-test-model");
    const QJsonArray messages = thread.json.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    const QJsonObject mine = messages.at(0).toObject();
    EXPECT_EQ(field(mine, "sender"), "user");
    EXPECT_EQ(mine.value("is_read"), QJsonValue(true));
    EXPECT_EQ(field(mine.value("content").toArray().at(0).toObject(), "text"), "Hello from REST");
    EXPECT_EQ(messages.at(1).toObject(), answer) << "the stored reply is the one the socket announced";
    EXPECT_EQ(field(answer, "message_id"), field(started, "message_id"));
    EXPECT_LT(timeOf(mine, "timestamp"), timeOf(answer, "timestamp"));
    EXPECT_GE(timeOf(thread.json, "updated_at"), timeOf(answer, "timestamp"));

    const Reply tasks = http.get("/conversations/tasks/" + restThread, token);
    ASSERT_EQ(tasks.status, 200) << tasks.raw.constData();
    EXPECT_EQ(tasks.text("thread_id"), restThread);
    const QJsonArray taskList = tasks.json.value("tasks").toArray();
    ASSERT_EQ(taskList.size(), 1);
    const QJsonObject task = taskList.at(0).toObject();
    EXPECT_EQ(field(task, "task_id"), field(*done, "task_id"));
    EXPECT_EQ(field(task, "status"), "completed");
    EXPECT_LE(timeOf(task, "started_at"), timeOf(task, "completed_at"));

    // A thread the socket opened is listed over REST, first as the latest change.
    const qsizetype before = socket.frames.size();
    socket.send(sendMessageFrame("", "Opened by the socket"));
    const auto opened = socket.waitForEvent("task.completed", {}, before);
    ASSERT_TRUE(opened);
    const QString socketThread = field(*opened, "thread_id");
    const Reply catalogue = http.get("/conversations/cursor?limit=5", token);
    const QJsonArray entries = catalogue.json.value("threads").toArray();
    EXPECT_EQ(idsOf(entries, "thread_id"), QStringList({socketThread, restThread}));
    const QJsonObject entry = entries.at(0).toObject();
    EXPECT_EQ(field(entry, "user_id"), userId);
    EXPECT_FALSE(field(entry, "llm_provider").isEmpty());
    EXPECT_EQ(field(entry, "name"), field(*socket.waitForEvent("thread_name_created", socketThread), "thread_name"));
    EXPECT_EQ(http.get("/conversations/" + socketThread, token).json.value("messages").toArray().size(), 2);
}

TEST(ConversationSocket, DeletingAThreadStopsItsReply)
{
    velmor::test::DevService service({"--chunk-ms", "30", "--chunk-chars", "4"});
    Http http(service.baseUrl());
    const QString token = velmor::test::signIn(http, service.email(), service.password());
    SocketClient socket(service.wsBaseUrl(), SocketClient::taskPath(token));
    ASSERT_TRUE(socket.waitOpen());

    socket.send(sendMessageFrame("", "A long answer, please"));
    const auto streaming = socket.waitForEvent("stream");
    ASSERT_TRUE(streaming);
    const QString threadId = field(*streaming, "thread_id");
    ASSERT_EQ(http.del("/conversations/" + threadId, token).status, 204);

    const auto cancelled = socket.waitForEvent("thread_cancelled", threadId);
    ASSERT_TRUE(cancelled);
    const qsizetype settled = socket.frames.size();
    QTest::qWait(200);
    EXPECT_EQ(socket.frames.size(), settled);
    for (const QJsonObject& frame : socket.frames)
        EXPECT_NE(eventOf(frame), "new_assistant_message");
    EXPECT_EQ(http.get("/conversations/" + threadId, token).status, 404);
}

TEST_F(ConversationTest, FavouritesPageByMarkTimeAcrossThreads)
{
    const QString a = newThread();
    const QString b = newThread();
    const QString a1 = addMessage(a, "first");
    const QString a2 = addMessage(a, "second");
    const QString a3 = addMessage(a, "third");
    const QString b1 = addMessage(b, "elsewhere");

    auto favourite = [&](const QString& thread, const QString& message) {
        const Reply state = http.send("PUT", "/conversations/" + thread + "/messages/" + message + "/favorite", {}, token);
        EXPECT_EQ(state.status, 200) << state.raw.constData();
        QTest::qWait(3); // marks a few milliseconds apart, so their order is the order of marking
        return state;
    };
    const Reply state = favourite(a, a1);
    EXPECT_EQ(keysOf(state.json),
              QSet<QString>({"user_id", "thread_id", "message_id", "is_read", "is_favorite", "favorite_at", "created_at",
                             "updated_at"}));
    EXPECT_EQ(state.text("user_id"), userId);
    EXPECT_EQ(state.text("thread_id"), a);
    EXPECT_EQ(state.text("message_id"), a1);
    EXPECT_EQ(state.json.value("is_favorite"), QJsonValue(true));
    timeOf(state.json, "favorite_at");
    favourite(b, b1);
    favourite(a, a3);
    favourite(a, a2);
    EXPECT_EQ(favourite(a, a1).json.value("favorite_at"), state.json.value("favorite_at")) << "marking twice changes nothing";

    const Reply first = http.get("/conversations/messages/favorites?limit=3", token);
    ASSERT_EQ(first.status, 200) << first.raw.constData();
    EXPECT_EQ(idsOf(first.json.value("messages").toArray(), "message_id"), QStringList({a2, a3, b1}));
    EXPECT_EQ(idsOf(first.json.value("messages").toArray(), "thread_id"), QStringList({a, a, b}));
    EXPECT_EQ(first.json.value("limit"), QJsonValue(3));
    EXPECT_EQ(first.json.value("has_more"), QJsonValue(true));
    const Reply second = http.get("/conversations/messages/favorites?limit=3&cursor=" + first.text("next_cursor"), token);
    ASSERT_EQ(second.status, 200) << second.raw.constData();
    EXPECT_EQ(idsOf(second.json.value("messages").toArray(), "message_id"), QStringList{a1});
    EXPECT_EQ(second.json.value("has_more"), QJsonValue(false));
    EXPECT_FALSE(second.json.contains("next_cursor"));

    const Reply unmarked = http.send("DELETE", "/conversations/" + a + "/messages/" + a3 + "/favorite", {}, token);
    ASSERT_EQ(unmarked.status, 200) << unmarked.raw.constData();
    EXPECT_EQ(unmarked.json.value("is_favorite"), QJsonValue(false));
    EXPECT_FALSE(unmarked.json.contains("favorite_at"));
    const Reply ofA = http.get("/conversations/" + a + "/messages/favorites?limit=10", token);
    EXPECT_EQ(idsOf(ofA.json.value("messages").toArray(), "message_id"), QStringList({a2, a1}));
    const QJsonArray stored = http.get("/conversations/" + a, token).json.value("messages").toArray();
    EXPECT_EQ(stored.at(0).toObject().value("is_favorite"), QJsonValue(true));
    EXPECT_EQ(stored.at(2).toObject().value("is_favorite"), QJsonValue(false));

    // A message is found only in its own thread; a catalogue cursor is no favourites cursor.
    EXPECT_EQ(http.send("PUT", "/conversations/" + a + "/messages/" + b1 + "/favorite", {}, token).detailText(), "Message not found");
    const QString catalogueCursor = http.get("/conversations/cursor?limit=1", token).text("next_cursor");
    ASSERT_FALSE(catalogueCursor.isEmpty());
    EXPECT_EQ(http.get("/conversations/messages/favorites?cursor=" + catalogueCursor, token).status, 422);
}

TEST_F(ConversationTest, ShareLinkRoundTrip)
{
    const QString thread = newThread({{"name", "Shared plans"}});
    addMessage(thread, "worth sharing");
    const QString sharePath = "/conversations/" + thread + "/share";

    const Reply open = http.post(sharePath, {}, token);
    ASSERT_EQ(open.status, 201) << open.raw.constData();
    EXPECT_EQ(keysOf(open.json),
              QSet<QString>({"share_id", "share_token", "share_url"}));
    const QString url = open.text("share_url");
    EXPECT_TRUE(url.startsWith(service.baseUrl().toString() + "/share/")) << url.toStdString();
    EXPECT_EQ(http.get(sharePath, token).json, open.json);
    // The link opens without signing in.
    const Reply visited = http.get(QUrl(url).path(), {});
    ASSERT_EQ(visited.status, 200) << visited.raw.constData();
    EXPECT_EQ(visited.text("name"), "Shared plans");
    EXPECT_EQ(visited.json.value("messages").toArray().size(), 1);
    EXPECT_FALSE(visited.json.contains("user_id"));

    // A new link with an expiry replaces the old one, and stops working when it expires.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    const Reply expiring = http.post(sharePath, {{"expires_in", 1}}, token);
    ASSERT_EQ(expiring.status, 201) << expiring.raw.constData();
    EXPECT_NE(expiring.text("share_token"), open.text("share_token"));
    EXPECT_NEAR(double(asked.msecsTo(timeOf(expiring.json, "expires_at"))), 1000.0, 500.0);
    EXPECT_EQ(http.get(QUrl(url).path(), {}).status, 404) << "the replaced link is retired";
    EXPECT_EQ(http.get(QUrl(expiring.text("share_url")).path(), {}).status, 200);
    QTest::qWait(1100);
    EXPECT_EQ(http.get(sharePath, token).status, 404);
    EXPECT_EQ(http.get(QUrl(expiring.text("share_url")).path(), {}).status, 404);

    const Reply again = http.post(sharePath, {}, token);
    ASSERT_EQ(again.status, 201);
    EXPECT_EQ(http.del(sharePath, token).status, 204);
    EXPECT_EQ(http.get(sharePath, token).status, 404);
    EXPECT_EQ(http.get(QUrl(again.text("share_url")).path(), {}).status, 404);
    EXPECT_EQ(http.del(sharePath, token).status, 204) << "deleting a deleted link is done, not an error";

    for (const char* body : {R"({"expires_in":0})", R"({"expires_in":-5})", R"({"expires_in":"60"})",
                             R"({"expires_in":1.5})", R"({"expires_in":true})", "", "[]"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(http.sendTyped("POST", sharePath, body, "application/json", token).status, 422);
    }
    EXPECT_EQ(http.get(sharePath, token).status, 404) << "a refused request made no link";
}

TEST_F(ConversationTest, UploadsStoreTheMessageWithItsFiles)
{
    const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, '\x7f') + "--" + boundary.left(8);
    const Reply sent = upload(imagePath, {text("model", "vision-model"), text("user_message", "What is this?"),
                                          text("user_wrapper", "<ctx>What is this?</ctx>"), text("thread_type", "message"),
                                          file("cat.png", "image/png", image)});
    ASSERT_EQ(sent.status, 200) << sent.raw.constData();
    const QString threadId = sent.text("thread_id");
    EXPECT_EQ(sent.text("model"), "vision-model");
    EXPECT_EQ(sent.text("user_id"), userId);
    QJsonArray messages = sent.json.value("messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    const QJsonArray content = messages.at(0).toObject().value("content").toArray();
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content.at(0).toObject(),
              QJsonObject({{"type", "text"}, {"text", "What is this?"}, {"wrapper", "<ctx>What is this?</ctx>"}}));
    EXPECT_EQ(field(content.at(1).toObject(), "type"), "image_url");
    const QUrl imageUrl(field(content.at(1).toObject().value("image_url").toObject(), "url"));
    EXPECT_EQ(imageUrl.host(), "127.0.0.1");
    EXPECT_EQ(http.get(imageUrl.path(), {}).raw, image) << "the file comes back byte for byte";

    // Files into the same thread: one part each, names stripped of folders.
    const Reply files = upload(filePath, {text("thread_id", threadId.toUtf8()),
                                          file("notes.txt", "text/plain; charset=utf-8", "some notes"),
                                          file("../../etc/passwd", "", "root:x:0:0")});
    ASSERT_EQ(files.status, 200) << files.raw.constData();
    EXPECT_EQ(files.text("thread_id"), threadId);
    messages = files.json.value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    const QJsonArray parts = messages.at(1).toObject().value("content").toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(idsOf(parts, "type"), QStringList({"file", "file"}));
    EXPECT_EQ(idsOf(parts, "text"), QStringList({"notes.txt", "passwd"}));
    const QJsonObject notes = parts.at(0).toObject().value("file").toObject();
    EXPECT_FALSE(field(notes, "file_id").isEmpty());
    EXPECT_EQ(http.get(QUrl(field(notes, "file_url")).path(), {}).raw, "some notes");

    // A boundary in quotes, with a preamble and an epilogue around the parts, is fine too.
    const QByteArray quoted = "odd boundary:1";
    const QByteArray wrapped = "a preamble\r\n" + formBody(quoted, {text("thread_id", threadId.toUtf8()), file("b.gif", "image/gif", "GIF89a")})
        + "an epilogue";
    EXPECT_EQ(http.sendTyped("POST", imagePath, wrapped, "multipart/form-data; boundary=\"" + quoted + "\"", token).status, 200);

    const QByteArray good = formBody(boundary, {file("a.png", "image/png", "png")});
    QByteArray unclosed = good;
    unclosed.chop(QByteArray("--" + boundary + "--\r\n").size() + 2);
    QByteArray noDisposition = good;
    noDisposition.replace("Content-Disposition", "Content-Position");
    struct Case {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        int status;
    };
    const QByteArray form = "multipart/form-data; boundary=" + boundary;
    const std::vector<Case> refused{
        {"JSON instead of a form", "application/json", R"({"files":[]})", 400},
        {"no boundary", "multipart/form-data", good, 400},
        {"other boundary", "multipart/form-data; boundary=elsewhere", good, 400},
        {"no closing boundary", form, unclosed, 400},
        {"part without disposition", form, noDisposition, 400},
        {"no files", form, formBody(boundary, {text("user_message", "hello")}), 422},
        {"a text file for the image path", form, formBody(boundary, {file("a.txt", "text/plain", "text")}), 422},
        {"files as a text field", form, formBody(boundary, {text("files", "cat.png")}), 422},
        {"empty file", form, formBody(boundary, {file("a.png", "image/png", "")}), 422},
        {"unknown thread kind", form, formBody(boundary, {text("thread_type", "chat"), file("a.png", "image/png", "png")}), 422},
        {"message given twice", form,
         formBody(boundary, {text("user_message", "a"), text("user_message", "b"), file("a.png", "image/png", "png")}), 422},
        {"unknown thread", form,
         formBody(boundary, {text("thread_id", "0123456789abcdef01234567"), file("a.png", "image/png", "png")}), 404},
        {"too large", form, formBody(boundary, {file("big.png", "image/png", QByteArray(25 * 1024 * 1024, 'x'))}), 413},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const Reply reply = http.sendTyped("POST", imagePath, c.body, c.contentType, token);
        EXPECT_EQ(reply.status, c.status) << reply.raw.constData();
        EXPECT_TRUE(reply.json.value("detail").isString());
    }
    // Nothing of the refused uploads was kept.
    EXPECT_EQ(idsOf(http.get("/conversations/cursor", token).json.value("threads").toArray(), "thread_id"),
              QStringList{threadId});
    EXPECT_EQ(http.get("/conversations/" + threadId, token).json.value("messages").toArray().size(), 3);
}

TEST_F(ConversationTest, AnotherUsersThreadAnswersLikeAMissingOne)
{
    ASSERT_EQ(http.registerUser("bob").status, 201);
    const QString bob = login("bob", "correct horse").text("access_token");
    const Reply bobs = create({{"llm_provider", "openai"}, {"name", "Bob's secrets"}}, bob);
    const QString thread = bobs.text("thread_id");
    const Reply sent = upload(filePath, {text("thread_id", thread.toUtf8()), file("plan.txt", "text/plain", "plan")}, bob);
    const QString message = field(sent.json.value("messages").toArray().at(0).toObject(), "message_id");
    ASSERT_EQ(http.send("PUT", "/conversations/" + thread + "/messages/" + message + "/favorite", {}, bob).status, 200);
    const Reply link = http.post("/conversations/" + thread + "/share", {}, bob);
    ASSERT_EQ(link.status, 201);
    const QJsonObject before = http.get("/conversations/" + thread, bob).json;

    const Reply missing = http.get("/conversations/0123456789abcdef01234567", token);
    ASSERT_EQ(missing.status, 404);
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
    };
    const QString base = "/conversations/" + thread;
    const std::vector<Case> cases{
        {"GET", base, {}},
        {"DELETE", base, {}},
        {"PUT", base + "/name", R"({"name":"mine now"})"},
        {"PUT", base + "/project", R"({"project_id":"p1"})"},
        {"DELETE", base + "/project", {}},
        {"GET", "/conversations/tasks/" + thread, {}},
        {"PUT", base + "/messages/" + message + "/favorite", {}},
        {"DELETE", base + "/messages/" + message + "/favorite", {}},
        {"GET", base + "/messages/favorites", {}},
        {"POST", base + "/share", "{}"},
        {"GET", base + "/share", {}},
        {"DELETE", base + "/share", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.method + " " + c.path.toUtf8()).constData());
        const Reply reply = http.send(c.method, c.path, c.body, token);
        EXPECT_EQ(reply.status, 404) << reply.raw.constData();
        EXPECT_EQ(reply.json, missing.json);
    }
    const Reply intoBobs = upload(imagePath, {text("thread_id", thread.toUtf8()), file("a.png", "image/png", "png")});
    EXPECT_EQ(intoBobs.status, 404);
    EXPECT_EQ(intoBobs.json, missing.json);

    // Bob's thread is as it was, and none of it shows in Alice's lists.
    EXPECT_EQ(http.get(base, bob).json, before);
    EXPECT_EQ(http.get(QUrl(link.text("share_url")).path(), {}).status, 200);
    EXPECT_TRUE(http.get("/conversations/cursor", token).json.value("threads").toArray().isEmpty());
    EXPECT_TRUE(http.get("/conversations/messages/favorites", token).json.value("messages").toArray().isEmpty());
    // And without a token nothing answers at all.
    EXPECT_EQ(http.get(base, {}).status, 401);
    EXPECT_EQ(http.get("/conversations/cursor", {}).status, 401);
}

} // namespace
