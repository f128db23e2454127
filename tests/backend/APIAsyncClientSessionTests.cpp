// The authorised road with a real session manager: token, one shared refresh, one retry, and
// the invalidations that end a session.
#include "backend/APIAsyncClient.h"
#include "backend/UserAccountError.h"
#include "SessionTestSupport.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmor;
using namespace std::chrono_literals;
using test::invalidationOf;
using test::LoopbackServer;
using test::runTask;
using test::ScriptedResponse;
using State = SessionManager::AuthenticationState;

namespace {

class SessionRoad : public testing::Test, public test::SessionFixture {
protected:
    SessionRoad() { signIn(); }

    LoopbackServer server;
    APIAsyncClient client{server.baseUrl(), &manager};
};

} // namespace

TEST_F(SessionRoad, FirstUnauthorizedRefreshesOnceAndRetriesOnceWithTheNewToken)
{
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"Token expired\"}"));
    server.enqueue(ScriptedResponse::json(200, "{\"from\":\"retry\"}"));

    const auto outcome = runTask(client.sendAuthorized("/threads", "POST", HeaderMap{{"X-Trace", "1"}}, QByteArray("{}")));

    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->body, "{\"from\":\"retry\"}");
    EXPECT_EQ(refresh->calls(), 1);
    EXPECT_EQ(refresh->refreshTokens.front(), "refresh-1");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer access-1");
    const auto& retry = server.requests()[1];
    EXPECT_EQ(retry.header("Authorization"), "Bearer access-2");
    EXPECT_EQ(retry.header("X-Trace"), "1");
    EXPECT_EQ(retry.body, "{}");
    EXPECT_EQ(manager.authenticationState(), State::authenticated(userID));
}

TEST_F(SessionRoad, SecondUnauthorizedEndsTheSession)
{
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"expired\"}"));
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"still no\"}"));

    const auto outcome = runTask(client.sendAuthorized("/me", "GET"));

    const AuthenticationInvalidation expected{QStringLiteral("TOKEN_INVALID"), QStringLiteral("登录状态已失效，请重新登录。"),
                                              true};
    EXPECT_EQ(invalidationOf(outcome.error), expected);
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(refresh->calls(), 1);
    EXPECT_FALSE(manager.hasStoredCredentials());
    EXPECT_FALSE(manager.isLoggedIn());
    EXPECT_EQ(manager.authenticationState(), State::invalidated(expected));
    EXPECT_EQ(invalidations, std::vector{expected});
}

TEST_F(SessionRoad, ReloginSignalEndsTheSessionWithoutRefreshing)
{
    struct Case {
        QByteArray body;
        AuthenticationInvalidation expected;
    };
    const Case cases[] = {
        {"{\"detail\":{\"relogin\":true}}",
         {QStringLiteral("TOKEN_INVALID"), QStringLiteral("登录状态已失效，请重新登录。"), true}},
        {"{\"detail\":{\"relogin\":true,\"code\":\"ACCOUNT_LOCKED\",\"message\":\"账号已被锁定\"}}",
         {QStringLiteral("ACCOUNT_LOCKED"), QStringLiteral("账号已被锁定"), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        signIn();
        server.enqueue(ScriptedResponse::json(401, c.body));
        const qsizetype before = server.requests().size();

        const auto outcome = runTask(client.sendAuthorized("/me", "GET"));

        EXPECT_EQ(invalidationOf(outcome.error), c.expected);
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(manager.authenticationState(), State::invalidated(c.expected));
        EXPECT_FALSE(manager.hasStoredCredentials());
    }
    EXPECT_EQ(refresh->calls(), 0);
}

TEST_F(SessionRoad, UnauthorizedWithoutAReloginSignalIsPlain)
{
    // relogin false or not a Boolean: the refresh road, not an invalidation.
    for (const QByteArray body : {QByteArray("{\"detail\":{\"relogin\":false,\"code\":\"ACCOUNT_LOCKED\"}}"),
                                  QByteArray("{\"detail\":{\"relogin\":\"yes\"}}")}) {
        SCOPED_TRACE(body.toStdString());
        signIn();
        server.enqueue(ScriptedResponse::json(401, body));
        server.enqueue(ScriptedResponse::json(200, "{}"));
        EXPECT_TRUE(runTask(client.sendAuthorized("/me", "GET")).succeeded());
    }
    EXPECT_EQ(refresh->calls(), 2);
    EXPECT_TRUE(manager.hasStoredCredentials());
}

TEST_F(SessionRoad, ForbiddenNeverRefreshesNorTouchesTheSession)
{
    server.enqueue(ScriptedResponse::json(403, "{\"detail\":\"Not a member\"}"));
    const auto outcome = runTask(client.sendAuthorized("/projects/1", "GET"));
    EXPECT_EQ(outcome.errorAs<AuthError>(), AuthError::forbidden(QStringLiteral("Not a member")));
    EXPECT_EQ(refresh->calls(), 0);
    EXPECT_TRUE(manager.hasStoredCredentials());
}

TEST_F(SessionRoad, FailedRefreshIsTheCallersFailureUnchanged)
{
    refresh->failure = std::make_exception_ptr(AuthError::connectionTimeout());
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"expired\"}"));
    const auto outcome = runTask(client.sendAuthorized("/me", "GET"));
    EXPECT_EQ(outcome.errorAs<AuthError>(), AuthError::connectionTimeout());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(manager.hasStoredCredentials()) << "a time-out of the refresh keeps the session";
}

TEST_F(SessionRoad, ConcurrentUnauthorizedRequestsShareOneRefresh)
{
    server.setHandler([](const test::RecordedRequest& request) {
        if (request.header("Authorization") == "Bearer access-2")
            return ScriptedResponse::json(200, "{\"path\":\"" + request.target + "\"}");
        return ScriptedResponse::json(401, "{\"detail\":\"expired\"}");
    });
    refresh->delay = 100ms;

    auto a = client.sendAuthorized("/a", "GET");
    auto b = client.sendAuthorized("/b", "GET");
    auto c = client.sendAuthorized("/c", "GET");
    const auto ra = runTask(std::move(a));
    const auto rb = runTask(std::move(b));
    const auto rc = runTask(std::move(c));

    ASSERT_TRUE(ra.succeeded() && rb.succeeded() && rc.succeeded());
    EXPECT_EQ(ra.value->body, "{\"path\":\"/a\"}");
    EXPECT_EQ(rc.value->body, "{\"path\":\"/c\"}");
    EXPECT_EQ(refresh->calls(), 1);
    EXPECT_EQ(server.requests().size(), 6);
}

TEST_F(SessionRoad, GivenTokenIsUsedWithoutAskingTheSessionManager)
{
    manager.clearCredentials(); // asking it would fail with TOKEN_MISSING
    server.enqueue(ScriptedResponse::json(200, "{}"));
    const auto outcome = runTask(client.sendAuthorized("/me", "GET", {}, {}, QStringLiteral("handed-in")));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer handed-in");

    const auto asked = runTask(client.sendAuthorized("/me", "GET"));
    EXPECT_EQ(invalidationOf(asked.error)->code, QStringLiteral("TOKEN_MISSING"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(SessionRoad, MultipartUploadCarriesItsBoundaryAndTheToken)
{
    MultipartFormData form;
    form.appendField("title", "Notes");
    form.appendFile("file", "a.txt", "text/plain", "line 1\r\nline 2");
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"expired\"}"));
    server.enqueue(ScriptedResponse::json(201, "{\"id\":\"d1\"}"));

    const auto outcome = runTask(client.uploadMultipart("/documents", form));

    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(*outcome.value, "{\"id\":\"d1\"}");
    const auto& sent = server.requests().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "multipart/form-data; boundary=" + form.boundary().toUtf8());
    EXPECT_EQ(sent.body, form.build());
    EXPECT_EQ(sent.header("Authorization"), "Bearer access-2");
}

TEST_F(SessionRoad, DownloadRefreshesOnceOnUnauthorizedAndWritesTheRetrysBody)
{
    QTemporaryDir out;
    const QString destination = out.filePath("speech.mp3");
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"expired\"}"));
    server.enqueue(ScriptedResponse::text(200, "audio bytes", "audio/mpeg"));

    const auto outcome = runTask(client.downloadFile("/speech", "POST", HeaderMap{{"Content-Type", "application/json"}},
                                                     QByteArray("{\"text\":\"hi\"}"), destination,
                                                     QStringLiteral("access-1"), true, 8'388'608, 32'768));

    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->data, QByteArray("audio bytes"));
    QFile file(destination);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "audio bytes");
    EXPECT_EQ(refresh->calls(), 1);
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer access-2");
    EXPECT_EQ(server.requests().last().body, "{\"text\":\"hi\"}");
}
