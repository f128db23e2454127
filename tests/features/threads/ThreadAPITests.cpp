// ThreadAPI against a loopback server: the exact requests (method, path with encoded IDs, query,
// headers, body), the refusal of IDs that would address another path, the answers' decoding and
// failures, and the multipart form of a message with attachments.
#include "ThreadTestSupport.h"

#include "backend/AuthError.h"
#include "features/threads/data/ThreadAPI.h"
#include "support/TaskOutcome.h"

#include <functional>

#include <gtest/gtest.h>

using namespace velmor;
using test::jsonObject;
using test::runTask;
using test::ScriptedResponse;

namespace {

const QByteArray threadBody = R"({"thread_id":"t1","llm_provider":"openai"})";
const QByteArray pageBody = R"({"threads":[],"limit":20,"has_more":false})";
const QByteArray stateBody = R"({"user_id":"u","thread_id":"t1","message_id":"m","is_read":true,"is_favorite":true})";
const QByteArray favoritesBody = R"({"messages":[],"limit":10,"has_more":false})";
const QByteArray shareBody = R"({"share_id":"s","share_token":"k"})";

template<class T>
QCoro::Task<bool> finished(QCoro::Task<T> task)
{
    co_await std::move(task);
    co_return true;
}

using Operation = std::function<QCoro::Task<bool>(ThreadAPI&)>;

struct RequestCase {
    const char* name;
    Operation operation;
    QByteArray answer; // empty: 204 without body
    QByteArray method;
    QByteArray target;
    const char* body; // nullptr: no body and no content type
};

std::optional<AuthError> authErrorOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> none()
{
    return std::nullopt;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(ThreadAPI, SendsEachOperationAsItsExactRequest)
{
    const RequestCase cases[] = {
        {"catalogue page, limit only",
         [](ThreadAPI& api) { return finished(api.fetchThreadCursorPage(20, none(), none(), none())); }, pageBody, "GET",
         "/conversations/cursor?limit=20", nullptr},
        {"catalogue page, blank filters left out",
         [](ThreadAPI& api) {
             return finished(api.fetchThreadCursorPage(20, text("   "), text(" \n"), text("\t")));
         },
         pageBody, "GET", "/conversations/cursor?limit=20", nullptr},
        {"catalogue page, values sent untrimmed and encoded whole, in order",
         [](ThreadAPI& api) {
             return finished(api.fetchThreadCursorPage(5, text(" c+1&x=y#"), text("p 1"), text("project")));
         },
         pageBody, "GET", "/conversations/cursor?limit=5&cursor=%20c%2B1%26x%3Dy%23&project_id=p%201&type=project",
         nullptr},
        {"catalogue page, limit unbounded",
         [](ThreadAPI& api) { return finished(api.fetchThreadCursorPage(-3, none(), none(), text("event"))); }, pageBody,
         "GET", "/conversations/cursor?limit=-3&type=event", nullptr},
        {"thread with a slash and a space",
         [](ThreadAPI& api) { return finished(api.fetchThread(text("a/b c"))); }, threadBody, "GET",
         "/conversations/a%2Fb%20c", nullptr},
        {"thread with query and fragment characters",
         [](ThreadAPI& api) { return finished(api.fetchThread(text("x?y#z"))); }, threadBody, "GET",
         "/conversations/x%3Fy%23z", nullptr},
        {"thread with unreserved characters only",
         [](ThreadAPI& api) { return finished(api.fetchThread(text("AZaz09-._~"))); }, threadBody, "GET",
         "/conversations/AZaz09-._~", nullptr},
        {"thread with dots and percent signs",
         [](ThreadAPI& api) { return finished(api.fetchThread(text("...%2E"))); }, threadBody, "GET",
         "/conversations/...%252E", nullptr},
        {"thread with a non-ASCII letter", [](ThreadAPI& api) { return finished(api.fetchThread(text("é"))); },
         threadBody, "GET", "/conversations/%C3%A9", nullptr},
        {"create",
         [](ThreadAPI& api) {
             return finished(api.createThread({text("openai"), text("gpt-5"), std::nullopt, text("p1"), false}));
         },
         threadBody, "POST", "/conversations/",
         R"({"llm_provider":"openai","model":"gpt-5","project_id":"p1","realtime_active":false})"},
        {"rename", [](ThreadAPI& api) { return finished(api.renameThread(text("t/1"), text("New \"name\""))); },
         threadBody, "PUT", "/conversations/t%2F1/name", R"({"name":"New \"name\""})"},
        {"assign to project", [](ThreadAPI& api) { return finished(api.assignThreadToProject(text("t1"), text("p/2"))); },
         threadBody, "PUT", "/conversations/t1/project", R"({"project_id":"p/2"})"},
        {"remove from project", [](ThreadAPI& api) { return finished(api.removeThreadFromProject(text("t1"))); },
         threadBody, "DELETE", "/conversations/t1/project", nullptr},
        {"delete thread", [](ThreadAPI& api) { return finished(api.deleteThread(text("t1"))); }, "", "DELETE",
         "/conversations/t1", nullptr},
        {"tasks", [](ThreadAPI& api) { return finished(api.fetchThreadTasks(text("a/b"))); }, "{}", "GET",
         "/conversations/tasks/a%2Fb", nullptr},
        {"favourite", [](ThreadAPI& api) { return finished(api.favoriteMessage(text("t/1"), text("m?1"))); }, stateBody,
         "PUT", "/conversations/t%2F1/messages/m%3F1/favorite", nullptr},
        {"unfavourite", [](ThreadAPI& api) { return finished(api.unfavoriteMessage(text("t1"), text("m 1"))); },
         stateBody, "DELETE", "/conversations/t1/messages/m%201/favorite", nullptr},
        {"all favourites", [](ThreadAPI& api) { return finished(api.fetchFavoriteMessages(std::nullopt, 10, text(" "))); },
         favoritesBody, "GET", "/conversations/messages/favorites?limit=10", nullptr},
        {"favourites of a thread",
         [](ThreadAPI& api) { return finished(api.fetchFavoriteMessages(text("t#1"), 10, text("c/1"))); },
         favoritesBody, "GET", "/conversations/t%231/messages/favorites?limit=10&cursor=c%2F1", nullptr},
        {"share link without expiry",
         [](ThreadAPI& api) { return finished(api.createShareLink(text("t1"), std::nullopt)); }, shareBody, "POST",
         "/conversations/t1/share", "{}"},
        {"share link with expiry", [](ThreadAPI& api) { return finished(api.createShareLink(text("t1"), 3600)); },
         shareBody, "POST", "/conversations/t1/share", R"({"expires_in":3600})"},
        {"delete share link", [](ThreadAPI& api) { return finished(api.deleteShareLink(text("t1"))); }, "", "DELETE",
         "/conversations/t1/share", nullptr},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ThreadAPIFixture fixture;
        fixture.server.enqueue(c.answer.isEmpty() ? ScriptedResponse::text(204, "")
                                                  : ScriptedResponse::json(200, c.answer));
        const auto outcome = runTask(c.operation(fixture.api));
        EXPECT_TRUE(outcome.succeeded()) << (outcome.error ? localizedDescription(outcome.error).toStdString() : "");
        ASSERT_EQ(fixture.server.requests().size(), 1);
        const auto& request = fixture.server.requests().front();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-1"));
        if (c.body) {
            EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
            EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), jsonObject(c.body));
        } else {
            EXPECT_FALSE(request.hasHeader("Content-Type"));
            EXPECT_TRUE(request.body.isEmpty());
        }
    }
}

TEST(ThreadAPI, RefusesIDsThatWouldAddressAnotherPath)
{
    const std::pair<const char*, Operation> cases[] = {
        {"thread \".\"", [](ThreadAPI& api) { return finished(api.fetchThread(text("."))); }},
        {"thread \"..\"", [](ThreadAPI& api) { return finished(api.deleteThread(text(".."))); }},
        {"empty thread", [](ThreadAPI& api) { return finished(api.deleteShareLink(text(""))); }},
        {"empty thread of favourites",
         [](ThreadAPI& api) { return finished(api.fetchFavoriteMessages(text(""), 10, std::nullopt)); }},
        {"message \"..\"", [](ThreadAPI& api) { return finished(api.unfavoriteMessage(text("t1"), text(".."))); }},
        {"tasks of \"..\"", [](ThreadAPI& api) { return finished(api.fetchThreadTasks(text(".."))); }},
        {"rename \".\"", [](ThreadAPI& api) { return finished(api.renameThread(text("."), text("x"))); }},
    };
    for (const auto& [name, operation] : cases) {
        SCOPED_TRACE(name);
        test::ThreadAPIFixture fixture;
        fixture.server.setHandler([](const test::RecordedRequest&) { return ScriptedResponse::json(200, threadBody); });
        const auto outcome = runTask(operation(fixture.api));
        const auto error = authErrorOf(outcome.error);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), AuthError::Kind::badRequest);
        EXPECT_TRUE(fixture.server.requests().isEmpty()) << "nothing may be sent";
    }
    EXPECT_THROW(ThreadAPI::conversationPath(QStringLiteral("..")), AuthError);
    EXPECT_EQ(ThreadAPI::conversationPath(QStringLiteral("a/b c")), QStringLiteral("/conversations/a%2Fb%20c"));
}

TEST(ThreadAPI, AnswersThatDoNotReadFailAsUnknownAfterTheDecodingLine)
{
    struct Case {
        const char* name;
        ScriptedResponse answer;
        AuthError::Kind kind;
        bool printsDecodingError;
    };
    const Case cases[] = {
        {"empty 200 body", ScriptedResponse::json(200, ""), AuthError::Kind::unknown, true},
        {"other shape", ScriptedResponse::json(200, R"({"thread_id":"t1"})"), AuthError::Kind::unknown, true},
        {"404", ScriptedResponse::json(404, R"({"detail":"Thread not found"})"), AuthError::Kind::notFound, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ThreadAPIFixture fixture;
        fixture.server.enqueue(c.answer);
        testing::internal::CaptureStdout();
        CreateConversationThreadRequestDTO request;
        request.llmProvider = QStringLiteral("openai");
        const auto outcome = runTask(fixture.api.createThread(request));
        const std::string printed = testing::internal::GetCapturedStdout();
        const auto error = authErrorOf(outcome.error);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(printed.rfind("Decoding error: ", 0) == 0, c.printsDecodingError) << printed;
    }
}

TEST(ThreadAPI, ReadsTheAnsweredRecords)
{
    test::ThreadAPIFixture fixture;
    fixture.server.enqueue(ScriptedResponse::json(
        200, R"({"threads":[{"thread_id":"t1","llm_provider":"openai","is_visible":false}],"limit":1,
                 "next_cursor":"n","has_more":true})"));
    const auto page = runTask(fixture.api.fetchThreadCursorPage(1, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(page.succeeded());
    ASSERT_EQ(page.value->threads.size(), 1);
    EXPECT_EQ(page.value->threads[0].isVisible, false);
    EXPECT_EQ(page.value->nextCursor, QStringLiteral("n"));
    EXPECT_TRUE(page.value->hasMore);
}

TEST(ThreadAPI, PostsMessageUploadsToTheirEndpoint)
{
    for (const auto kind : {ThreadMessageUploadKind::images, ThreadMessageUploadKind::files}) {
        test::ThreadAPIFixture fixture;
        fixture.server.enqueue(ScriptedResponse::json(200, threadBody));
        ConversationThreadUploadRequestDTO request;
        request.userMessage = QStringLiteral("look");
        request.files = {{QStringLiteral("a.png"), QStringLiteral("image/png"), QByteArray("PNG")}};
        const MultipartFormData form = ThreadAPI::makeMessageUploadForm(request);
        const auto outcome = runTask(fixture.api.postMessageUpload(kind, form));
        ASSERT_TRUE(outcome.succeeded());
        EXPECT_EQ(outcome.value->threadID, QStringLiteral("t1"));
        ASSERT_EQ(fixture.server.requests().size(), 1);
        const auto& sent = fixture.server.requests().front();
        EXPECT_EQ(sent.method, QByteArray("POST"));
        EXPECT_EQ(sent.target, kind == ThreadMessageUploadKind::images ? QByteArray("/conversations/image_interpret")
                                                                       : QByteArray("/conversations/openai_file_interpret"));
        EXPECT_EQ(sent.header("Content-Type"), ("multipart/form-data; boundary=" + form.boundary()).toUtf8());
        EXPECT_EQ(sent.body, form.build());
    }
}

TEST(ThreadMessageUploadForm, TextFieldsInFixedOrderThenFiles)
{
    ConversationThreadUploadRequestDTO request;
    request.projectID = QStringLiteral("p1");
    request.threadID = QStringLiteral("t1");
    request.model = QString(); // present but empty: no part
    request.userMessage = QStringLiteral("  ");
    request.threadType = QStringLiteral("project");
    request.files = {{QStringLiteral("one.txt"), QStringLiteral("text/plain"), QByteArray("1")},
                     {QStringLiteral("two.bin"), QStringLiteral("application/octet-stream"), QByteArray("\x00\x02", 2)}};
    const MultipartFormData form = ThreadAPI::makeMessageUploadForm(request);

    const QByteArray boundary = form.boundary().toUtf8();
    const auto field = [&](const char* name, const char* value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    const auto file = [&](const char* name, const char* type, const QByteArray& data) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" + name
            + "\"\r\nContent-Type: " + type + "\r\n\r\n" + data + "\r\n";
    };
    const QByteArray expected = field("thread_id", "t1") + field("user_message", "  ") + field("thread_type", "project")
        + field("project_id", "p1") + file("one.txt", "text/plain", "1")
        + file("two.bin", "application/octet-stream", QByteArray("\x00\x02", 2)) + "--" + boundary + "--\r\n";
    EXPECT_EQ(form.build(), expected);

    const MultipartFormData empty = ThreadAPI::makeMessageUploadForm({});
    EXPECT_EQ(empty.build(), "--" + empty.boundary().toUtf8() + "--\r\n");
    EXPECT_TRUE(empty.boundary().startsWith(QStringLiteral("Boundary-")));
    EXPECT_NE(empty.boundary(), form.boundary()) << "every form has its own boundary";
}
