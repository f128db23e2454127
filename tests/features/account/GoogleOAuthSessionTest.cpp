#include "AccountTestSupport.h"
#include "platform/oauth/GoogleOAuthSession.h"
#include "platform/oauth/GoogleSignInClient.h"
#include "platform/oauth/GoogleSignInError.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <gtest/gtest.h>

using velmor::platform::GoogleOAuthSession;
using Outcome = GoogleOAuthSession::CallbackCheck::Outcome;

TEST(GoogleOAuthSessionTest, ChallengeIsBase64UrlSha256OfVerifier)
{
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ(GoogleOAuthSession::codeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(GoogleOAuthSessionTest, FreshAttemptsHaveValidDistinctSecrets)
{
    const auto a = GoogleOAuthSession::create();
    const auto b = GoogleOAuthSession::create();
    const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9_-]{43,128}$"));
    EXPECT_TRUE(unreserved.match(QString::fromLatin1(a.codeVerifier())).hasMatch());
    EXPECT_GE(a.state().size(), 32);
    EXPECT_NE(a.codeVerifier(), b.codeVerifier());
    EXPECT_NE(a.state(), b.state());
}

TEST(GoogleOAuthSessionTest, AuthorizationRequestCarriesChallengeAndPinsState)
{
    const GoogleOAuthSession session("verifier-verifier-verifier-verifier-verifier", "our-state");
    QMultiMap<QString, QVariant> parameters;
    parameters.insert(QStringLiteral("client_id"), QStringLiteral("cid"));
    parameters.insert(QStringLiteral("state"), QStringLiteral("qt-generated"));
    session.addAuthorizationParameters(parameters);

    EXPECT_EQ(parameters.values(QStringLiteral("state")), QVariantList{QStringLiteral("our-state")});
    EXPECT_EQ(parameters.value(QStringLiteral("code_challenge")).toString(),
              QString::fromLatin1(GoogleOAuthSession::codeChallengeS256(session.codeVerifier())));
    EXPECT_EQ(parameters.value(QStringLiteral("code_challenge_method")).toString(), QStringLiteral("S256"));
    EXPECT_FALSE(parameters.contains(QStringLiteral("code_verifier"))); // the verifier never goes to the browser
    EXPECT_EQ(parameters.value(QStringLiteral("client_id")).toString(), QStringLiteral("cid"));
}

TEST(GoogleOAuthSessionTest, TokenRequestCarriesVerifierAndDecodedCode)
{
    const GoogleOAuthSession session("the-verifier", "s");
    struct Case {
        QString code;
        QString sent;
    };
    for (const Case& c : {Case{QStringLiteral("4%2F0AbC"), QStringLiteral("4/0AbC")},
                          Case{QStringLiteral("4/0AbC"), QStringLiteral("4/0AbC")}}) {
        QMultiMap<QString, QVariant> parameters;
        parameters.insert(QStringLiteral("code"), c.code);
        session.addTokenParameters(parameters);
        EXPECT_EQ(parameters.values(QStringLiteral("code")), QVariantList{c.sent}) << c.code.toStdString();
        EXPECT_EQ(parameters.value(QStringLiteral("code_verifier")).toString(), QStringLiteral("the-verifier"));
    }
}

TEST(GoogleOAuthSessionTest, CallbackIsTrustedOnlyWithThisAttemptsState)
{
    const GoogleOAuthSession session("v", "abc-123");
    struct Case {
        const char* name;
        QVariantMap values;
        Outcome outcome;
        QString code;
        QString error;
    };
    const Case cases[] = {
        {"code", {{"state", "abc-123"}, {"code", "4/xyz"}}, Outcome::code, "4/xyz", {}},
        {"encoded state and code", {{"state", "abc%2D123"}, {"code", "4%2Fxyz"}}, Outcome::code, "4/xyz", {}},
        {"other state", {{"state", "abc-124"}, {"code", "4/xyz"}}, Outcome::stateMismatch, {}, {}},
        {"prefix of state", {{"state", "abc-12"}, {"code", "4/xyz"}}, Outcome::stateMismatch, {}, {}},
        {"no state", {{"code", "4/xyz"}}, Outcome::stateMismatch, {}, {}},
        {"error with other state", {{"state", "evil"}, {"error", "access_denied"}}, Outcome::stateMismatch, {}, {}},
        {"error", {{"state", "abc-123"}, {"error", "access_denied"}}, Outcome::error, {}, "access_denied"},
        {"no code", {{"state", "abc-123"}}, Outcome::missingCode, {}, {}},
    };
    for (const Case& c : cases) {
        const auto check = session.checkCallback(c.values);
        EXPECT_EQ(check.outcome, c.outcome) << c.name;
        EXPECT_EQ(check.code, c.code) << c.name;
        EXPECT_EQ(check.error, c.error) << c.name;
    }
}

TEST(GoogleOAuthSessionTest, IdTokenIsReadOnlyAsText)
{
    EXPECT_EQ(GoogleOAuthSession::idTokenFrom({{"id_token", "eyJ.x.y"}}), QStringLiteral("eyJ.x.y"));
    EXPECT_EQ(GoogleOAuthSession::idTokenFrom({{"scope", "openid"}}), std::nullopt);
    EXPECT_EQ(GoogleOAuthSession::idTokenFrom({{"id_token", 42}}), std::nullopt);
}

TEST(GoogleOAuthSessionTest, ClientWithoutClientIDReportsNotConfigured)
{
    velmor::platform::GoogleSignInClient client(velmor::platform::GoogleSignInClient::Configuration{});
    EXPECT_FALSE(client.isConfigured());
    const auto error = velmor::test::run(client.signIn(nullptr)).errorAs<velmor::platform::GoogleSignInError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), velmor::platform::GoogleSignInError::Kind::notConfigured);
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("Google 登录未配置。"));
}
