// The stand-in service over real HTTP: sessions, token expiry and rotation, revocation, errors.
#include "HttpClient.h"
#include "support/DevService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using velmor::test::Http;
using velmor::test::Reply;

QJsonObject jwtPayload(const QString& token)
{
    const QList<QByteArray> pieces = token.toLatin1().split('.');
    if (pieces.size() != 3)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(pieces[1], QByteArray::Base64UrlEncoding)).object();
}

// A plain 401 lets the client refresh: its detail is text, never the request to sign in again.
void expectPlainUnauthorized(const Reply& reply)
{
    EXPECT_EQ(reply.status, 401) << reply.raw.constData();
    EXPECT_TRUE(reply.json.value("detail").isString()) << reply.raw.constData();
}

void expectRelogin(const Reply& reply, const QString& code)
{
    EXPECT_EQ(reply.status, 401) << reply.raw.constData();
    const QJsonObject detail = reply.detailObject();
    EXPECT_EQ(detail.value("relogin"), QJsonValue(true)) << reply.raw.constData();
    EXPECT_EQ(detail.value("code").toString(), code);
    EXPECT_FALSE(detail.value("message").toString().isEmpty());
}

class DevServiceTest : public ::testing::Test {
protected:
    velmor::test::DevService service;
    Http http{service.baseUrl()};
};

TEST_F(DevServiceTest, RegistrationGivesASessionThatReadsTheNewAccount)
{
    const Reply registered = http.post("/auth/register", {{"username", "alice"},
                                                           {"email", "Alice@Example.com"},
                                                           {"password", "correct horse"},
                                                           {"language", " en "},
                                                           {"invitation_code", "WELCOME"}});
    ASSERT_EQ(registered.status, 201) << registered.raw.constData();
    const QString userId = registered.text("user_id");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(userId).hasMatch()) << userId.toStdString();
    EXPECT_EQ(registered.text("token_type"), "bearer");
    EXPECT_FALSE(registered.text("refresh_token").isEmpty());
    const QJsonObject claims = jwtPayload(registered.text("access_token"));
    EXPECT_EQ(claims.value("sub").toString(), userId);
    EXPECT_TRUE(claims.value("exp").isDouble());
    EXPECT_GT(claims.value("exp").toDouble(), double(QDateTime::currentSecsSinceEpoch()));

    const Reply me = http.get("/auth/me", registered.text("access_token"));
    ASSERT_EQ(me.status, 200) << me.raw.constData();
    const QJsonObject expected{
        {"user_id", userId},
        {"username", "alice"},
        {"email", "Alice@Example.com"},
        {"is_active", true},
        {"is_verified", false},
        {"role", "free"},
        {"profile", QJsonObject{{"language", "en"}, {"signup_source", "email"}}},
    };
    EXPECT_EQ(me.json, expected) << me.raw.constData();

    // Sign-in takes the user name or the address, in any case; every sign-in is its own session.
    const Reply byName = http.login("ALICE", "correct horse");
    const Reply byEmail = http.login(" alice@example.COM ", "correct horse");
    ASSERT_EQ(byName.status, 200) << byName.raw.constData();
    ASSERT_EQ(byEmail.status, 200) << byEmail.raw.constData();
    EXPECT_EQ(byName.text("user_id"), userId);
    EXPECT_EQ(byEmail.text("user_id"), userId);
    EXPECT_NE(byName.text("refresh_token"), byEmail.text("refresh_token"));

    for (const QJsonObject& duplicate : {QJsonObject{{"username", "Alice"}, {"email", "other@example.com"}, {"password", "correct horse"}},
                                         QJsonObject{{"username", "other"}, {"email", "alice@example.com"}, {"password", "correct horse"}}}) {
        const Reply conflict = http.post("/auth/register", duplicate);
        EXPECT_EQ(conflict.status, 409) << conflict.raw.constData();
        EXPECT_FALSE(conflict.detailText().isEmpty());
    }
}

TEST_F(DevServiceTest, AnnouncedDemoAccountSignsIn)
{
    ASSERT_FALSE(service.email().isEmpty());
    const Reply session = http.login(service.email(), service.password());
    ASSERT_EQ(session.status, 200) << session.raw.constData();
    const Reply me = http.get("/auth/me", session.text("access_token"));
    EXPECT_EQ(me.text("email"), service.email());
    EXPECT_EQ(me.json.value("is_verified"), QJsonValue(true));
}

TEST_F(DevServiceTest, RefusedRequestsAnswerWithADetailText)
{
    const Reply demo = http.login(service.email(), service.password());
    ASSERT_EQ(demo.status, 200);
    const QString token = demo.text("access_token");
    // The same signature over claims whose expiry was pushed back.
    QList<QByteArray> pieces = token.toLatin1().split('.');
    QJsonObject claims = jwtPayload(token);
    claims["exp"] = claims.value("exp").toDouble() + 1000;
    pieces[1] = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString forged = QString::fromLatin1(pieces.join('.'));

    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        QByteArray body;
        QString token;
        int status;
    };
    const QString demoEmail = service.email();
    const std::vector<Case> cases{
        {"body is not JSON", "POST", "/auth/register", "username=bob", {}, 422},
        {"body is an array", "POST", "/auth/register", "[]", {}, 422},
        {"password missing", "POST", "/auth/register", R"({"username":"bob","email":"bob@example.com"})", {}, 422},
        {"password not a string", "POST", "/auth/register", R"({"username":"bob","email":"bob@example.com","password":12345678})", {}, 422},
        {"bad address", "POST", "/auth/register", R"({"username":"bob","email":"bob at example","password":"correct horse"})", {}, 422},
        {"short password", "POST", "/auth/register", R"({"username":"bob","email":"bob@example.com","password":"short"})", {}, 422},
        {"blank login", "POST", "/auth/login", R"({"username_or_email":"  ","password":"x"})", {}, 422},
        {"wrong password", "POST", "/auth/login", QJsonDocument(QJsonObject{{"username_or_email", demoEmail}, {"password", "wrong"}}).toJson(), {}, 401},
        {"unknown user", "POST", "/auth/login", R"({"username_or_email":"nobody","password":"whatever1"})", {}, 401},
        {"unknown refresh token", "POST", "/auth/refresh", R"({"refresh_token":"nonsense"})", {}, 401},
        {"Google without a test token", "POST", "/auth/login/google", R"({"id_token":"eyJhbGciOi.x.y"})", {}, 401},
        {"reset without address", "POST", "/auth/forgot-password", "{}", {}, 422},
        {"no token", "GET", "/auth/me", {}, {}, 401},
        {"garbage token", "GET", "/auth/me", {}, "garbage", 401},
        {"forged claims", "GET", "/auth/me", {}, forged, 401},
        {"refresh token as bearer", "GET", "/auth/me", {}, demo.text("refresh_token"), 401},
        {"API key without token", "POST", "/api/keys", {}, {}, 401},
        {"profile value not text", "PUT", "/auth/me/profile", R"({"bio":5})", token, 422},
        {"wrong current password", "POST", "/auth/change-password", R"({"old_password":"wrong","new_password":"another one"})", token, 400},
        {"verified address", "POST", "/auth/resend-verification", {}, token, 400},
        {"wrong method", "GET", "/auth/login", {}, {}, 405},
        {"unknown path", "GET", "/auth/nowhere", {}, {}, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = http.send(c.method, c.path, c.body, c.token);
        EXPECT_EQ(reply.status, c.status) << reply.raw.constData();
        EXPECT_TRUE(reply.json.value("detail").isString()) << reply.raw.constData();
        EXPECT_FALSE(reply.detailText().isEmpty());
    }
    // None of the refusals changed the demo account.
    EXPECT_EQ(http.login(service.email(), service.password()).status, 200);
}

TEST(DevServiceTokens, ExpiredTokenRefreshesOnceAndReusedRefreshTokenEndsTheSession)
{
    velmor::test::DevService service({"--token-lifetime", "2"});
    Http http(service.baseUrl());
    const Reply first = http.login(service.email(), service.password());
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(http.get("/auth/me", first.text("access_token")).status, 200);

    QTest::qWait(3200); // "exp" lies at most lifetime + 1 s ahead
    expectPlainUnauthorized(http.get("/auth/me", first.text("access_token")));

    const Reply second = http.post("/auth/refresh", {{"refresh_token", first.text("refresh_token")}});
    ASSERT_EQ(second.status, 200) << second.raw.constData();
    EXPECT_EQ(second.text("user_id"), first.text("user_id"));
    EXPECT_EQ(second.text("token_type"), "bearer");
    EXPECT_NE(second.text("refresh_token"), first.text("refresh_token"));
    EXPECT_EQ(http.get("/auth/me", second.text("access_token")).status, 200);

    // The rotated-out refresh token is refused, and its replay ends the session it belonged to.
    expectPlainUnauthorized(http.post("/auth/refresh", {{"refresh_token", first.text("refresh_token")}}));
    expectRelogin(http.get("/auth/me", second.text("access_token")), "REFRESH_TOKEN_REUSED");
    expectPlainUnauthorized(http.post("/auth/refresh", {{"refresh_token", second.text("refresh_token")}}));
}

TEST_F(DevServiceTest, PasswordChangeKeepsThisSessionAndEndsTheOthers)
{
    const Reply here = http.registerUser("carol");
    ASSERT_EQ(here.status, 201);
    const Reply elsewhere = http.login("carol", "correct horse");
    ASSERT_EQ(elsewhere.status, 200);

    const Reply same = http.post("/auth/change-password", {{"old_password", "correct horse"}, {"new_password", "correct horse"}},
                                 here.text("access_token"));
    EXPECT_EQ(same.status, 400) << same.raw.constData();

    const Reply changed = http.post("/auth/change-password", {{"old_password", "correct horse"}, {"new_password", "battery staple"}},
                                    here.text("access_token"));
    ASSERT_EQ(changed.status, 200) << changed.raw.constData();
    EXPECT_TRUE(changed.json.value("message").isString());

    EXPECT_EQ(http.get("/auth/me", here.text("access_token")).status, 200);
    expectRelogin(http.get("/auth/me", elsewhere.text("access_token")), "PASSWORD_CHANGED");
    expectPlainUnauthorized(http.post("/auth/refresh", {{"refresh_token", elsewhere.text("refresh_token")}}));
    expectPlainUnauthorized(http.login("carol", "correct horse"));
    EXPECT_EQ(http.login("carol", "battery staple").status, 200);
}

TEST_F(DevServiceTest, DeactivationEndsEverySessionAndBlocksSignIn)
{
    const Reply session = http.registerUser("dave");
    ASSERT_EQ(session.status, 201);
    const Reply done = http.send("POST", "/auth/deactivate", {}, session.text("access_token"));
    ASSERT_EQ(done.status, 200) << done.raw.constData();
    EXPECT_TRUE(done.json.value("message").isString());

    expectRelogin(http.get("/auth/me", session.text("access_token")), "ACCOUNT_DEACTIVATED");
    expectPlainUnauthorized(http.post("/auth/refresh", {{"refresh_token", session.text("refresh_token")}}));
    const Reply login = http.login("dave", "correct horse");
    EXPECT_EQ(login.status, 403) << login.raw.constData();
    EXPECT_FALSE(login.detailText().isEmpty());
}

TEST_F(DevServiceTest, ProfileUpdateChangesOnlyTheFieldsSent)
{
    const Reply session = http.registerUser("erin");
    ASSERT_EQ(session.status, 201);
    const QString token = session.text("access_token");
    const QJsonObject before = http.get("/auth/me", token).json;

    const Reply unchanged = http.send("PUT", "/auth/me/profile", "{}", token);
    ASSERT_EQ(unchanged.status, 200) << unchanged.raw.constData();
    EXPECT_EQ(unchanged.json, before);

    const Reply updated = http.send("PUT", "/auth/me/profile", R"({"bio":" Hello ","last_name":"Lee","first_name":null})", token);
    ASSERT_EQ(updated.status, 200) << updated.raw.constData();
    const QJsonObject profile = updated.json.value("profile").toObject();
    EXPECT_EQ(profile, (QJsonObject{{"bio", "Hello"}, {"last_name", "Lee"}, {"family_name", "Lee"}, {"signup_source", "email"}}));
    EXPECT_EQ(http.get("/auth/me", token).json, updated.json);

    const Reply cleared = http.send("PUT", "/auth/me/profile", R"({"bio":""})", token);
    EXPECT_FALSE(cleared.json.value("profile").toObject().contains("bio"));
}

TEST_F(DevServiceTest, ApiKeysAreFreshForEveryRequest)
{
    const QString token = http.login(service.email(), service.password()).text("access_token");
    const Reply first = http.send("POST", "/api/keys", {}, token);
    const Reply second = http.send("POST", "/api/keys", {}, token);
    ASSERT_EQ(first.status, 201) << first.raw.constData();
    ASSERT_EQ(second.status, 201);
    EXPECT_FALSE(first.text("api_key").isEmpty());
    EXPECT_NE(first.text("api_key"), second.text("api_key"));
}

TEST_F(DevServiceTest, MailRequestsRevealNoAccounts)
{
    const Reply known = http.post("/auth/forgot-password", {{"email", service.email()}});
    const Reply unknown = http.post("/auth/forgot-password", {{"email", "nobody@example.com"}});
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(known.json, unknown.json);
    EXPECT_TRUE(known.json.value("message").isString());

    const Reply fresh = http.registerUser("frank");
    const Reply resent = http.send("POST", "/auth/resend-verification", {}, fresh.text("access_token"));
    EXPECT_EQ(resent.status, 200) << resent.raw.constData();
    EXPECT_TRUE(resent.json.value("message").isString());
}

TEST(DevServiceGoogle, AcceptsOnlyTheConfiguredTestToken)
{
    velmor::test::DevService service({"--google-test-id-token", "test-google-token"});
    Http http(service.baseUrl());
    expectPlainUnauthorized(http.post("/auth/login/google", {{"id_token", "some-real-looking-token"}}));

    const Reply first = http.post("/auth/login/google", {{"id_token", "test-google-token"}, {"source", "ios"}, {"language", "de"}});
    ASSERT_EQ(first.status, 200) << first.raw.constData();
    const Reply me = http.get("/auth/me", first.text("access_token"));
    ASSERT_EQ(me.status, 200);
    EXPECT_FALSE(me.text("google_id").isEmpty());
    EXPECT_EQ(me.json.value("is_verified"), QJsonValue(true));
    EXPECT_EQ(me.json.value("profile").toObject(), (QJsonObject{{"language", "de"}, {"signup_source", "ios"}}));

    const Reply again = http.post("/auth/login/google", {{"id_token", "test-google-token"}});
    EXPECT_EQ(again.text("user_id"), first.text("user_id"));
}

} // namespace
