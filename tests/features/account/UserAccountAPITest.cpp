#include "AccountTestSupport.h"
#include "SessionFixture.h"
#include "backend/UserAccountError.h"
#include "features/account/data/UserAccountAPI.h"
#include "support/LoopbackServer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::LoopbackServer;
using velmor::test::ScriptedResponse;

namespace {

const QByteArray sessionBody =
    R"({"access_token":"a2","refresh_token":"r2","token_type":"bearer","user_id":"65a1b2c3d4e5f60718293a4b"})";
const QByteArray userBody = R"({"user_id":"65a1b2c3d4e5f60718293a4b","is_active":true,"is_verified":true})";

class UserAccountAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.sessionManager->saveSession(
            {QStringLiteral("stored-access"), QStringLiteral("stored-refresh"), QStringLiteral("bearer"),
             QStringLiteral("65a1b2c3d4e5f60718293a4b")});
    }

    velmor::test::SessionFixture session;
    LoopbackServer server;
    UserAccountAPI api{std::make_shared<APIAsyncClient>(server.baseUrl(), session.sessionManager.get())};
};

QJsonValue bodyJson(const test::RecordedRequest& request)
{
    if (request.body.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(request.body).object();
}

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST_F(UserAccountAPITest, PathsMethodsHeadersAndBodies)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        QByteArray answer;
        QByteArray method;
        QString path;
        QJsonValue body; // Undefined: no body
        bool jsonContentType;
        bool authorised;
    };
    const auto undefined = QJsonValue(QJsonValue::Undefined);
    const Case cases[] = {
        {"current user", [&] { test::run(api.fetchCurrentUser()); }, userBody, "GET", "/auth/me", undefined, false, true},
        {"profile, empty", [&] { test::run(api.updateProfile({})); }, userBody, "PUT", "/auth/me/profile",
         QJsonObject(), true, true},
        {"resend verification", [&] { test::run(api.resendVerification()); }, "{}", "POST",
         "/auth/resend-verification", undefined, true, true},
        {"change password", [&] { test::run(api.changePassword({QStringLiteral("o"), QStringLiteral("n")})); }, "{}",
         "POST", "/auth/change-password", json(R"({"old_password":"o","new_password":"n"})"), true, true},
        {"deactivate", [&] { test::run(api.deactivateAccount()); }, "{}", "POST", "/auth/deactivate", undefined, true,
         true},
        {"register",
         [&] {
             test::run(api.postUnauthenticated<AuthSessionDTO>(
                 UserAccountAPI::registerPath, RegisterRequestDTO{"u", "e", "p", {}, {}, {}, {}}));
         },
         sessionBody, "POST", "/auth/register", json(R"({"username":"u","email":"e","password":"p"})"), true, false},
        {"login",
         [&] {
             test::run(api.postUnauthenticated<AuthSessionDTO>(UserAccountAPI::loginPath,
                                                              LoginRequestDTO{"u", "p", {}, {}, {}}));
         },
         sessionBody, "POST", "/auth/login", json(R"({"username_or_email":"u","password":"p"})"), true, false},
        {"google",
         [&] {
             test::run(api.postUnauthenticated<AuthSessionDTO>(UserAccountAPI::googleLoginPath,
                                                              GoogleLoginRequestDTO{"t", {}, {}, {}, {}, {}, {}}));
         },
         sessionBody, "POST", "/auth/login/google", json(R"({"id_token":"t"})"), true, false},
        {"refresh",
         [&] {
             test::run(api.postUnauthenticated<AuthSessionDTO>(UserAccountAPI::refreshPath, RefreshTokenRequestDTO{"r"}));
         },
         sessionBody, "POST", "/auth/refresh", json(R"({"refresh_token":"r"})"), true, false},
        {"forgot password",
         [&] {
             test::run(api.postUnauthenticated<MessageResponseDTO>(UserAccountAPI::forgotPasswordPath,
                                                                  ForgotPasswordRequestDTO{"e"}));
         },
         "{}", "POST", "/auth/forgot-password", json(R"({"email":"e"})"), true, false},
    };
    for (const Case& c : cases) {
        const qsizetype before = server.requests().size();
        server.enqueue(ScriptedResponse::json(200, c.answer));
        c.call();
        ASSERT_EQ(server.requests().size(), before + 1) << c.name;
        const auto& request = server.requests().last();
        EXPECT_EQ(request.method, c.method) << c.name;
        EXPECT_EQ(request.path(), c.path) << c.name;
        EXPECT_EQ(bodyJson(request), c.body) << c.name;
        EXPECT_EQ(request.hasHeader("Content-Type"), c.jsonContentType) << c.name;
        if (c.jsonContentType) {
            EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json")) << c.name;
        }
        EXPECT_EQ(request.header("Authorization"),
                  c.authorised ? QByteArray("Bearer stored-access") : QByteArray()) << c.name;
    }
}

TEST_F(UserAccountAPITest, UnauthenticatedStatusIsChecked)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<AuthError> error; // none: success
    };
    const Case cases[] = {
        {200, sessionBody, std::nullopt},
        {299, sessionBody, std::nullopt},
        {199, sessionBody, AuthError::other(QString())},
        {300, sessionBody, AuthError::other(QString())},
        {401, R"({"detail":"bad password"})", AuthError::invalidCredentials()},
        {409, R"({"detail":"Username already taken"})", AuthError::conflict(QStringLiteral("Username already taken"))},
        {422, R"({"detail":"invalid"})", AuthError::badRequest(QStringLiteral("invalid"))},
        {200, "[]", AuthError::unknown()},
        {200, R"({"access_token":"a"})", AuthError::unknown()},
    };
    for (const Case& c : cases) {
        server.enqueue(ScriptedResponse::json(c.status, c.body));
        const auto outcome = test::run(api.postUnauthenticated<AuthSessionDTO>(
            UserAccountAPI::loginPath, LoginRequestDTO{"u", "p", {}, {}, {}}));
        if (!c.error) {
            EXPECT_FALSE(outcome.error) << c.status;
            continue;
        }
        const auto error = outcome.errorAs<AuthError>();
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->kind(), c.error->kind()) << c.status;
        if (!c.error->message().isEmpty()) {
            EXPECT_EQ(error->message(), c.error->message()) << c.status;
        }
    }
    // No unauthenticated failure touches the stored session.
    EXPECT_TRUE(session.sessionManager->hasStoredCredentials());
    EXPECT_TRUE(session.sessionManager->isLoggedIn());
}

TEST_F(UserAccountAPITest, SuccessBodyMustBeAnObject)
{
    struct Case {
        QByteArray body;
        bool succeeds;
    };
    for (const Case& c : {Case{"{}", true}, Case{R"({"message":null})", true}, Case{"", false},
                          Case{R"("ok")", false}, Case{"[]", false}}) {
        server.enqueue(ScriptedResponse::json(200, c.body));
        const auto outcome = test::run(api.changePassword({QStringLiteral("o"), QStringLiteral("n")}));
        EXPECT_EQ(!outcome.error, c.succeeds) << c.body.constData();
        if (!c.succeeds) {
            const auto error = outcome.errorAs<AuthError>();
            ASSERT_TRUE(error) << c.body.constData();
            EXPECT_EQ(error->kind(), AuthError::Kind::unknown);
        }
    }
}
