#include "app/shell/APIViewModel.h"
#include "backend/SessionTestSupport.h"
#include "support/DevService.h"
#include "support/LoopbackServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace velmor {
namespace {

using test::LoopbackServer;
using test::ScriptedResponse;

class ApiKeyCreation : public testing::Test, public test::SessionFixture {
protected:
    ApiKeyCreation() { signIn(); }

    std::unique_ptr<APIViewModel> makeViewModel(const QUrl& base)
    {
        auto client = std::make_shared<APIClient>(base, &manager);
        return std::make_unique<APIViewModel>(CreateApiKeyUseCase(std::make_shared<APIRepository>(client)));
    }
    static bool waitIdle(const APIViewModel& model)
    {
        return LoopbackServer::waitUntil([&] { return !model.isLoading(); });
    }

    LoopbackServer server;
};

TEST_F(ApiKeyCreation, ShowsTheNewKeyAndHidesTheOldOneAtTheNextRequest)
{
    server.enqueue(ScriptedResponse::json(200, R"({"api_key":"vk-1"})"));
    auto model = makeViewModel(server.baseUrl());
    model->createApiKey();
    EXPECT_TRUE(model->isLoading());
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(model->apiKey(), QStringLiteral("vk-1"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path(), "/api/keys");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer access-1");

    server.enqueue(ScriptedResponse::json(200, R"({"api_key":"vk-2"})"));
    model->createApiKey();
    EXPECT_EQ(model->apiKey(), std::nullopt) << "hidden at once";
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(model->apiKey(), QStringLiteral("vk-2"));
}

TEST_F(ApiKeyCreation, FailuresAreShownAfterTheFixedPrefix)
{
    const ScriptedResponse answers[] = {
        ScriptedResponse::json(400, R"({"detail":"limit reached"})"),
        ScriptedResponse::json(500, R"({"detail":"boom"})"),
        ScriptedResponse::json(200, R"({"unexpected":true})"),
    };
    for (const ScriptedResponse& answer : answers) {
        server.enqueue(answer);
        auto model = makeViewModel(server.baseUrl());
        model->createApiKey();
        ASSERT_TRUE(waitIdle(*model));
        EXPECT_EQ(model->apiKey(), std::nullopt) << answer.status;
        ASSERT_TRUE(model->errorMessage()) << answer.status;
        EXPECT_TRUE(model->errorMessage()->startsWith("Failed to create API Key: ")) << answer.status;
    }
}

TEST_F(ApiKeyCreation, AnAnswerAfterTheViewModelIsGoneIsDropped)
{
    ScriptedResponse slow = ScriptedResponse::json(200, R"({"api_key":"vk-late"})");
    slow.delayMs = 150;
    server.enqueue(slow);
    auto model = makeViewModel(server.baseUrl());
    model->createApiKey();
    model.reset();
    EXPECT_TRUE(LoopbackServer::waitUntil([&] { return !server.requests().isEmpty(); }));
    LoopbackServer::waitUntil([] { return false; }, 300); // the answer arrives and is dropped
}

TEST(ApiKeyEndToEnd, CreatesAKeyAtTheDevelopmentService)
{
    test::DevService service;
    test::SessionFixture session;
    // Sign in through the service's own login to get a real token.
    QNetworkAccessManager network;
    QNetworkRequest request(service.baseUrl().resolved(QUrl(QStringLiteral("/auth/login"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{"username_or_email", service.email()}, {"password", service.password()}}).toJson();
    QNetworkReply* reply = network.post(request, body);
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return reply->isFinished(); }));
    const QJsonObject login = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    const QString token = login.value("access_token").toString();
    ASSERT_FALSE(token.isEmpty()) << "login answer: " << QJsonDocument(login).toJson().toStdString();
    session.manager.saveSession({token, login.value("refresh_token").toString(), QStringLiteral("bearer"),
                                 login.value("user_id").toString(test::SessionFixture::userID)});

    auto client = std::make_shared<APIClient>(service.baseUrl(), &session.manager);
    APIViewModel model(CreateApiKeyUseCase(std::make_shared<APIRepository>(client)));
    model.createApiKey();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    ASSERT_TRUE(model.apiKey());
    EXPECT_FALSE(model.apiKey()->isEmpty());
}

} // namespace
} // namespace velmor
