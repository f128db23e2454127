// The callback client and the API-key repository: every path calls the handler exactly once,
// later, on the application's thread.
#include "backend/APIClient.h"
#include "backend/APIRepository.h"
#include "SessionTestSupport.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmor;
using test::LoopbackServer;
using test::ScriptedResponse;
using Result = std::variant<ApiKeyResponse, AuthError>;

namespace {

// Collects every call of a handler.
struct Calls {
    std::vector<Result> results;
    bool onGuiThread = true;

    APIRepositoryProtocol::ApiKeyCompletion handler()
    {
        return [this](Result result) {
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            results.push_back(std::move(result));
        };
    }
    // Waits for the first call, then a little longer to catch a second one.
    bool settle()
    {
        const bool called = LoopbackServer::waitUntil([&] { return !results.empty(); });
        LoopbackServer::waitUntil([] { return false; }, 100);
        return called;
    }
    std::optional<AuthError> error() const
    {
        if (results.size() != 1 || !std::holds_alternative<AuthError>(results.front()))
            return std::nullopt;
        return std::get<AuthError>(results.front());
    }
};

class ApiKeys : public testing::Test, public test::SessionFixture {
protected:
    ApiKeys() { signIn(); }

    LoopbackServer server;
    std::shared_ptr<APIClient> client = std::make_shared<APIClient>(server.baseUrl(), &manager);
    std::unique_ptr<APIRepository> repository = std::make_unique<APIRepository>(client);
    Calls calls;
};

} // namespace

TEST_F(ApiKeys, CreatesAKeyWithTheSessionsToken)
{
    server.enqueue(ScriptedResponse::json(201, "{\"api_key\":\"vk-123\"}"));
    repository->createApiKey(calls.handler());
    EXPECT_TRUE(calls.results.empty()) << "never called before createApiKey returns";

    ASSERT_TRUE(calls.settle());
    ASSERT_EQ(calls.results.size(), 1u);
    EXPECT_EQ(std::get<ApiKeyResponse>(calls.results.front()).apiKey, "vk-123");
    EXPECT_TRUE(calls.onGuiThread);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/keys");
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(ApiKeys, UnauthorizedWithFailingRefreshIsInvalidCredentialsOnce)
{
    refresh->failure = std::make_exception_ptr(AuthError::invalidCredentials());
    server.enqueue(ScriptedResponse::json(401, "{\"detail\":\"expired\"}"));
    repository->createApiKey(calls.handler());
    ASSERT_TRUE(calls.settle());
    EXPECT_EQ(calls.error(), AuthError::invalidCredentials());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ApiKeys, ResendsOnceAfterARefreshAndNoMore)
{
    server.setHandler([](const test::RecordedRequest&) { return ScriptedResponse::json(401, "{\"detail\":\"no\"}"); });
    repository->createApiKey(calls.handler());
    ASSERT_TRUE(calls.settle());
    EXPECT_EQ(calls.error(), AuthError::invalidCredentials());
    EXPECT_EQ(refresh->calls(), 1);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer access-2");
}

TEST_F(ApiKeys, MapsAnswersTheOlderWay)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();

    struct Case {
        const char* name;
        std::optional<ScriptedResponse> answer; // none: nobody listens
        AuthError expected;
        bool printsDecodingError = false;
    };
    const Case cases[] = {
        {"400 with detail", ScriptedResponse::json(400, "{\"detail\":\"Too many keys\"}"),
         AuthError::badRequest(QStringLiteral("Too many keys"))},
        {"400 without detail text", ScriptedResponse::json(400, "{\"detail\":[1]}"),
         AuthError::badRequest(QStringLiteral("Bad Request"))},
        {"other status", ScriptedResponse::json(500, "{\"detail\":\"boom\"}"), AuthError::unknown()},
        {"undecodable success", ScriptedResponse::json(200, "{\"key\":\"x\"}"), AuthError::unknown(), true},
        {"transport failure", std::nullopt, AuthError::networkError({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = c.answer ? std::make_shared<APIClient>(server.baseUrl(), &manager)
                               : std::make_shared<APIClient>(refused, &manager);
        if (c.answer)
            server.enqueue(*c.answer);
        APIRepository keys(target);
        Calls local;
        testing::internal::CaptureStdout();
        keys.createApiKey(local.handler());
        const bool called = local.settle();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(called);
        ASSERT_TRUE(local.error());
        EXPECT_EQ(local.error()->kind(), c.expected.kind());
        if (c.expected.kind() != AuthError::Kind::networkError)
            EXPECT_EQ(local.error()->message(), c.expected.message());
        EXPECT_EQ(printed.rfind("Decoding error: ", 0) == 0, c.printsDecodingError) << printed;
    }
}

TEST_F(ApiKeys, WithoutSessionManagerNothingIsSentAndTheHandlerHearsOnce)
{
    APIRepository keys(std::make_shared<APIClient>(server.baseUrl(), nullptr));
    keys.createApiKey(calls.handler());
    EXPECT_TRUE(calls.results.empty());
    ASSERT_TRUE(calls.settle());
    EXPECT_EQ(calls.error(), AuthError::unknown());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ApiKeys, RepositoryGoneMidRequestStillAnswersOnce)
{
    ScriptedResponse late = ScriptedResponse::json(401, "{\"detail\":\"expired\"}");
    late.delayMs = 50;
    server.enqueue(late);
    repository->createApiKey(calls.handler());
    repository.reset();
    client.reset();

    ASSERT_TRUE(calls.settle());
    EXPECT_EQ(calls.error(), AuthError::unknown());
    EXPECT_EQ(refresh->calls(), 0) << "a gone client starts no refresh";
}
