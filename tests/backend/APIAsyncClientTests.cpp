// The client against a real loopback HTTP server: requests as sent, failures as mapped, and the
// bearer token's reach. The session manager's part of the road is in APIAsyncClientSessionTests.
#include "backend/APIAsyncClient.h"
#include "backend/UserAccountError.h"
#include "SessionTestSupport.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace velmor;
using namespace std::chrono_literals;
using test::invalidationOf;
using test::LoopbackServer;
using test::runTask;
using test::ScriptedResponse;
using Kind = AuthError::Kind;

namespace {

int authorizationHeaderCount(const test::RecordedRequest& request)
{
    int count = 0;
    for (const auto& [name, value] : request.headers)
        count += name.compare("Authorization", Qt::CaseInsensitive) == 0;
    return count;
}

} // namespace

TEST(APIAsyncClientResolve, ResolvesRelativeReferencesAndKeepsAbsoluteURLs)
{
    struct Case {
        const char* base;
        const char* path;
        const char* expected; // empty: no URL
    };
    const Case cases[] = {
        {"https://api.example.com", "/calendar/activity-types", "https://api.example.com/calendar/activity-types"},
        {"https://api.example.com/v1/", "/threads?limit=20", "https://api.example.com/threads?limit=20"},
        {"https://api.example.com/v1/", "threads/abc?limit=20", "https://api.example.com/v1/threads/abc?limit=20"},
        {"https://api.example.com", "https://cdn.example.net/a.mp3?sig=x", "https://cdn.example.net/a.mp3?sig=x"},
        {"https://api.example.com", "/has space", "https://api.example.com/has%20space"},
        {"https://api.example.com", "http://[broken/x", ""},
        {"https://api.example.com", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QUrl url = APIAsyncClient::resolve(QUrl(QString::fromUtf8(c.base)), QString::fromUtf8(c.path));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected));
    }
}

TEST(APIAsyncClient, SendsExactlyWhatTheCallerGaveWithoutDefaultHeaders)
{
    LoopbackServer server;
    server.enqueue(ScriptedResponse::text(404, "missing"));
    APIAsyncClient client(server.baseUrl(), nullptr);

    const auto outcome = runTask(client.sendRequest(QStringLiteral("/calendar/activity-types?from=2024-01-01"),
                                                    QStringLiteral("PATCH"), HeaderMap{{"X-Trace", "7"}},
                                                    QByteArray("{\"a\":1}")));

    // sendRequest hands back any status untouched.
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->response.statusCode, 404);
    EXPECT_EQ(outcome.value->body, "missing");
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.target, "/calendar/activity-types?from=2024-01-01");
    EXPECT_EQ(request.body, "{\"a\":1}");
    EXPECT_EQ(request.header("X-Trace"), "7");
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_FALSE(request.hasHeader("Accept"));
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST(APIAsyncClient, AbsoluteURLIsSentUnchanged)
{
    LoopbackServer api;
    LoopbackServer other;
    other.enqueue(ScriptedResponse::json(200, "{}"));
    APIAsyncClient client(api.baseUrl(), nullptr);

    const auto outcome = runTask(client.sendRequest(other.url("/files/a.bin?x=1&y=%20").toString(), "GET"));
    ASSERT_TRUE(outcome.succeeded());
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_EQ(other.requests().first().target, "/files/a.bin?x=1&y=%20");
    EXPECT_TRUE(api.requests().isEmpty());
}

TEST(APIAsyncClient, RefusesWhatIsNotAnHTTPRequestWithoutSendingIt)
{
    LoopbackServer server;
    APIAsyncClient client(server.baseUrl(), nullptr);
    struct Case {
        const char* name;
        QString path;
        QString method;
        HeaderMap headers;
    };
    const Case cases[] = {
        {"no URL", QStringLiteral("http://[broken/x"), QStringLiteral("GET"), {}},
        {"local file", QStringLiteral("file:///etc/hostname"), QStringLiteral("GET"), {}},
        {"method with a line break", QStringLiteral("/x"), QStringLiteral("GET /y HTTP/1.1\r\nX:"), {}},
        {"header value with a line break", QStringLiteral("/x"), QStringLiteral("GET"), {{"X-A", "1\r\nX-B: 2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runTask(client.sendRequest(c.path, c.method, c.headers));
        ASSERT_TRUE(outcome.errorAs<AuthError>());
        EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::unknown);
    }
    // A token that would split the header is never sent either.
    const auto withToken = runTask(client.sendAuthorized("/x", "GET", {}, {}, QStringLiteral("abc\r\nX-Evil: 1")));
    EXPECT_EQ(withToken.errorAs<AuthError>()->kind(), Kind::unknown);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(APIAsyncClient, BearerTokenReplacesTheCallersAuthorizationInAnyCase)
{
    const HeaderMap headers = APIAsyncClient::applyBearerToken(
        HeaderMap{{"authorization", "Basic dXNlcg=="}, {"Authorization", "Bearer old"}, {"X-Keep", "1"}},
        QStringLiteral("new token"));
    EXPECT_EQ(headers, (HeaderMap{{"Authorization", "Bearer new token"}, {"X-Keep", "1"}}));
    EXPECT_EQ(APIAsyncClient::applyBearerToken(std::nullopt, "t"), (HeaderMap{{"Authorization", "Bearer t"}}));

    LoopbackServer server;
    server.enqueue(ScriptedResponse::json(200, "{}"));
    APIAsyncClient client(server.baseUrl(), nullptr);
    const auto outcome = runTask(client.sendAuthorized("/me", "GET", HeaderMap{{"authorization", "Basic x"}}, {},
                                                       QStringLiteral("tok")));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer tok");
    EXPECT_EQ(authorizationHeaderCount(server.requests().first()), 1);
}

TEST(APIAsyncClient, NoContentAnswerGivesEmptyBodyAndResponse)
{
    LoopbackServer server;
    ScriptedResponse noContent;
    noContent.status = 204;
    server.enqueue(noContent);
    APIAsyncClient client(server.baseUrl(), nullptr);

    const auto outcome = runTask(client.sendAuthorized("/threads/1", "DELETE", {}, {}, QStringLiteral("tok")));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_TRUE(outcome.value->body.isEmpty());
    EXPECT_EQ(outcome.value->response.statusCode, 204);
}

TEST(APIAsyncClient, WithoutSessionManagerAnAuthorisedRequestNeedsAToken)
{
    LoopbackServer server;
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"expired\"}"));
    APIAsyncClient client(server.baseUrl(), nullptr);
    const AuthenticationInvalidation missing{QStringLiteral("TOKEN_MISSING"), defaultInvalidationMessage(), true};

    // No token: refused before anything is sent.
    const auto noToken = runTask(client.sendAuthorized("/me", "GET"));
    EXPECT_EQ(invalidationOf(noToken.error), missing);
    EXPECT_TRUE(server.requests().isEmpty());

    // With a token, a first 401 cannot be refreshed: TOKEN_MISSING, no retry.
    const auto rejected = runTask(client.sendAuthorized("/me", "GET", {}, {}, QStringLiteral("tok")));
    EXPECT_EQ(invalidationOf(rejected.error), missing);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(APIAsyncClient, ReloginSignalFailsWithTheServicesCodeAndMessage)
{
    LoopbackServer server;
    // FastAPI-style bearer 401s carry a challenge; QtNetwork must still hand over the answer.
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":{\"relogin\":true,\"code\":\"SESSION_REVOKED\","
                                               "\"message\":\"已在其他设备登录\"}}")
                       .withHeader("WWW-Authenticate", "Bearer"));
    APIAsyncClient client(server.baseUrl(), nullptr);

    const auto outcome = runTask(client.sendAuthorized("/me", "GET", {}, {}, QStringLiteral("tok")));
    EXPECT_EQ(invalidationOf(outcome.error),
              (AuthenticationInvalidation{QStringLiteral("SESSION_REVOKED"), QStringLiteral("已在其他设备登录"), true}));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(APIAsyncClient, ErrorStatusesAreAnswersNotTransportFailures)
{
    LoopbackServer server;
    APIAsyncClient client(server.baseUrl(), nullptr);
    struct Case {
        ScriptedResponse response;
        AuthError expected;
    };
    const Case cases[] = {
        {ScriptedResponse::json(403, "{\"detail\":\"not yours\"}"), AuthError::forbidden(QStringLiteral("not yours"))},
        {ScriptedResponse::text(404, "<html>gone fishing</html>", "text/html"),
         AuthError::notFound(QStringLiteral("<html>gone fishing</html>"))},
        {ScriptedResponse::json(422, "{\"detail\":[]}"), AuthError::badRequest(QStringLiteral("{\"detail\":[]}"))},
        {ScriptedResponse::json(500, ""), AuthError::serverError(QString())},
        {ScriptedResponse::json(503, "{\"detail\":\"maintenance\"}"), AuthError::serverError(QStringLiteral("maintenance"))},
        {ScriptedResponse::json(408, "{}"), AuthError::connectionTimeout()},
        {ScriptedResponse::json(407, "{\"detail\":\"proxy says no\"}"), AuthError::other(QStringLiteral("proxy says no"))},
        {ScriptedResponse::json(418, "{\"detail\":\"teapot\"}"), AuthError::other(QStringLiteral("teapot"))},
        // A redirect that is not followed is the answer; its empty body is an empty message.
        {ScriptedResponse::redirect(302, "ftp://elsewhere/x"), AuthError::other(QString())},
    };
    for (const auto& c : cases) {
        server.enqueue(c.response);
        const auto outcome = runTask(client.sendAuthorized("/x", "GET", {}, {}, QStringLiteral("tok")));
        const auto error = outcome.errorAs<AuthError>();
        ASSERT_TRUE(error) << c.response.status;
        EXPECT_EQ(*error, c.expected) << c.response.status;
    }
    // None of them was retried: 403 in particular never refreshes.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST(APIAsyncClient, TimeOutsAreConnectionTimeoutsNeverCancellations)
{
    LoopbackServer server;
    APIAsyncClient client(server.baseUrl(), nullptr);

    // Idle: the server never answers.
    ScriptedResponse silent;
    silent.delayMs = -1;
    server.enqueue(silent);
    client.setTimeouts({200ms, 10s});
    auto outcome = runTask(client.sendRequest("/slow", "GET"));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::connectionTimeout);

    // Whole transfer: data keeps coming, but the whole takes too long.
    ScriptedResponse dribble = ScriptedResponse::text(200, QByteArray(40, 'x'));
    dribble.pieceSize = 1;
    dribble.pieceDelayMs = 50;
    server.enqueue(dribble);
    client.setTimeouts({1s, 400ms});
    outcome = runTask(client.sendRequest("/dribble", "GET"));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::connectionTimeout);

    // Progress resets the idle timer: a slow but steady answer completes.
    dribble.body = QByteArray(8, 'y');
    server.enqueue(dribble);
    client.setTimeouts({300ms, 10s});
    outcome = runTask(client.sendRequest("/steady", "GET"));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->body, QByteArray(8, 'y'));
}

TEST(APIAsyncClient, CancellationByTheCallerIsCancelled)
{
    LoopbackServer server;
    ScriptedResponse silent;
    silent.delayMs = -1;
    server.enqueue(silent);
    APIAsyncClient client(server.baseUrl(), nullptr);

    platform::CancellationSource source;
    auto task = client.sendRequest("/slow", "GET", {}, {}, source.token());
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return server.requests().size() == 1; }));
    source.cancel();
    const auto outcome = runTask(std::move(task));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::cancelled);

    // Already cancelled: nothing is sent.
    const auto early = runTask(client.sendRequest("/never", "GET", {}, {}, source.token()));
    EXPECT_EQ(early.errorAs<AuthError>()->kind(), Kind::cancelled);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(APIAsyncClient, RefusedConnectionIsServerUnreachable)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    APIAsyncClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), nullptr);

    const auto outcome = runTask(client.sendRequest("/x", "GET"));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::serverUnreachable);
}

TEST(APIAsyncClient, ConnectionLostMidAnswerIsNetworkUnavailable)
{
    auto server = std::make_unique<LoopbackServer>();
    ScriptedResponse cut = ScriptedResponse::text(200, QByteArray(1000, 'x'));
    cut.stallAfter = 10;
    server->enqueue(cut);
    APIAsyncClient client(server->baseUrl(), nullptr);

    auto task = client.sendRequest("/cut", "GET");
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return server->bodyBytesSent() == 10; }));
    server.reset(); // drops its connections under the transfer
    const auto outcome = runTask(std::move(task));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::networkUnavailable);
}

TEST(APIAsyncClient, BearerTokenNeverReachesAnotherOrigin)
{
    LoopbackServer api;
    LoopbackServer other;
    APIAsyncClient client(api.baseUrl(), nullptr);
    const QByteArray otherFile = other.url("/file").toEncoded();

    // An absolute URL on another origin goes without the header.
    other.enqueue(ScriptedResponse::json(200, "{}"));
    ASSERT_TRUE(runTask(client.sendAuthorized(other.url("/file").toString(), "GET", {}, {}, QStringLiteral("secret")))
                    .succeeded());
    EXPECT_FALSE(other.requests().last().hasHeader("Authorization"));

    // A redirect to another origin is followed without the header.
    api.enqueue(ScriptedResponse::redirect(302, otherFile));
    other.enqueue(ScriptedResponse::text(200, "from the other side"));
    const auto redirected = runTask(client.sendAuthorized("/download", "GET", {}, {}, QStringLiteral("secret")));
    ASSERT_TRUE(redirected.succeeded());
    EXPECT_EQ(redirected.value->body, "from the other side");
    EXPECT_EQ(api.requests().last().header("Authorization"), "Bearer secret");
    EXPECT_FALSE(other.requests().last().hasHeader("Authorization"));

    // A 401 from the other origin never saw the token: a plain failure, no session road
    // (without a session manager the session road would say TOKEN_MISSING).
    api.enqueue(ScriptedResponse::redirect(307, otherFile));
    other.enqueue(ScriptedResponse::json(401, "{\"detail\":{\"relogin\":true}}"));
    const auto foreign401 = runTask(client.sendAuthorized("/download", "GET", {}, {}, QStringLiteral("secret")));
    ASSERT_TRUE(foreign401.errorAs<AuthError>());
    EXPECT_EQ(foreign401.errorAs<AuthError>()->kind(), Kind::invalidCredentials);
    EXPECT_EQ(other.requests().size(), 3);
}

TEST(APIAsyncClient, SameOriginRedirectsKeepTheHeaderAndFollowTheMethodRules)
{
    LoopbackServer api;
    APIAsyncClient client(api.baseUrl(), nullptr);

    // 307 keeps method and body.
    api.enqueue(ScriptedResponse::redirect(307, "/moved"));
    api.enqueue(ScriptedResponse::json(200, "{\"ok\":true}"));
    auto outcome = runTask(client.sendAuthorized("/items", "POST", HeaderMap{{"Content-Type", "application/json"}},
                                                 QByteArray("{\"n\":1}"), QStringLiteral("tok")));
    ASSERT_TRUE(outcome.succeeded());
    const auto& moved = api.requests().last();
    EXPECT_EQ(moved.target, "/moved");
    EXPECT_EQ(moved.method, "POST");
    EXPECT_EQ(moved.body, "{\"n\":1}");
    EXPECT_EQ(moved.header("Authorization"), "Bearer tok");

    // 303 continues as a GET without body.
    api.enqueue(ScriptedResponse::redirect(303, "/result"));
    api.enqueue(ScriptedResponse::json(200, "{}"));
    outcome = runTask(client.sendAuthorized("/jobs", "POST", HeaderMap{{"Content-Type", "application/json"}},
                                            QByteArray("{}"), QStringLiteral("tok")));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(api.requests().last().method, "GET");
    EXPECT_TRUE(api.requests().last().body.isEmpty());
    EXPECT_FALSE(api.requests().last().hasHeader("Content-Type"));
    EXPECT_EQ(api.requests().last().header("Authorization"), "Bearer tok");
}
