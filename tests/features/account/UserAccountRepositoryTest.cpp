#include "AccountTestSupport.h"
#include "backend/JSONDecoding.h"
#include "backend/UserAccountError.h"
#include "features/account/data/UserAccountRepository.h"
#include "support/LoopbackServer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

const QString hex24 = QStringLiteral("65a1b2c3d4e5f60718293a4b");
const QString invalidSession = QStringLiteral("服务端返回的登录会话数据无效。");

std::optional<UserAccountError> contractFailure(const AuthSessionDTO& dto)
{
    try {
        UserAccountRepository::makeAuthenticatedSession(dto);
        return std::nullopt;
    } catch (const UserAccountError& error) {
        return error;
    }
}

UserPublicDTO userRecord(const char* json)
{
    return decodeJson<UserPublicDTO>(QByteArray(json));
}

} // namespace

TEST(UserAccountRepositoryTest, SessionContract)
{
    struct Case {
        const char* name;
        AuthSessionDTO dto;
        bool accepted;
    };
    const Case cases[] = {
        {"valid", {"a", "r", "bearer", hex24}, true},
        {"capitals and spaces around the type", {"a", "r", "  BEARER ", hex24}, true},
        {"upper-case hex with spaces", {"a", "r", "Bearer", QStringLiteral(" 65A1B2C3D4E5F60718293A4B\n")}, true},
        {"other type", {"a", "r", "mac", hex24}, false},
        {"empty type", {"a", "r", "", hex24}, false},
        {"blank access token", {"  ", "r", "bearer", hex24}, false},
        {"empty refresh token", {"a", "", "bearer", hex24}, false},
        {"23 digits", {"a", "r", "bearer", hex24.left(23)}, false},
        {"25 digits", {"a", "r", "bearer", hex24 + QLatin1Char('0')}, false},
        {"non-hex character", {"a", "r", "bearer", hex24.left(23) + QLatin1Char('g')}, false},
        {"full-width digit", {"a", "r", "bearer", hex24.left(23) + QChar(0xFF10)}, false},
        {"trailing newline inside", {"a", "r", "bearer", hex24.left(23) + QStringLiteral("\n0")}, false},
    };
    for (const Case& c : cases) {
        const auto failure = contractFailure(c.dto);
        EXPECT_EQ(!failure, c.accepted) << c.name;
        if (failure) {
            EXPECT_EQ(failure->kind(), UserAccountError::Kind::invalidSessionContract) << c.name;
            EXPECT_EQ(failure->localizedDescription(), invalidSession) << c.name;
        }
    }
}

TEST(UserAccountRepositoryTest, AcceptedSessionIsTrimmedAndKeepsTypeCase)
{
    const auto session = UserAccountRepository::makeAuthenticatedSession(
        {QStringLiteral(" acc "), QStringLiteral("\tref"), QStringLiteral(" Bearer "), QStringLiteral(" ") + hex24});
    EXPECT_EQ(session, (AuthenticatedSession{QStringLiteral("acc"), QStringLiteral("ref"), QStringLiteral("Bearer"), hex24}));
}

TEST(UserAccountRepositoryTest, UserRecordMapping)
{
    const CurrentUser user = UserAccountRepository::makeCurrentUser(userRecord(R"({
        "user_id":" 65a1b2c3d4e5f60718293a4b ","username":"  ","email":" ann@example.com ","is_active":true,
        "is_verified":false,"google_id":"","role":" Guest ","stripe_customer_id":" cus_1 ",
        "profile":{"full_name":" Ann Li ","family_name":"Li","last_name":"Lee","signup_source":"ios","bio":" "}})"));
    EXPECT_EQ(user.userID, hex24);
    EXPECT_EQ(user.username, std::nullopt);
    EXPECT_EQ(user.email, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(user.isActive);
    EXPECT_FALSE(user.isVerified);
    EXPECT_EQ(user.googleID, std::nullopt);
    EXPECT_EQ(user.role, UserAccountRole::guest());
    EXPECT_EQ(user.stripeCustomerID, QStringLiteral("cus_1"));
    EXPECT_EQ(user.profile.fullName, QStringLiteral("Ann Li"));
    EXPECT_EQ(user.profile.familyName, QStringLiteral("Li"));
    EXPECT_EQ(user.profile.bio, std::nullopt);
    EXPECT_EQ(user.profile.signupSource, QStringLiteral("ios"));
}

TEST(UserAccountRepositoryTest, FamilyNameFallsBackOnlyWhenMissing)
{
    struct Case {
        const char* profile;
        std::optional<QString> familyName;
    };
    const Case cases[] = {
        {R"({"family_name":"Li","last_name":"Lee"})", QStringLiteral("Li")},
        {R"({"last_name":" Lee "})", QStringLiteral("Lee")},
        {R"({"family_name":null,"last_name":"Lee"})", QStringLiteral("Lee")},
        {R"({"family_name":"  ","last_name":"Lee"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray json = QByteArray(R"({"user_id":"65a1b2c3d4e5f60718293a4b","is_active":true,"is_verified":true,"profile":)")
            + c.profile + "}";
        const CurrentUser user = UserAccountRepository::makeCurrentUser(decodeJson<UserPublicDTO>(json));
        EXPECT_EQ(user.profile.familyName, c.familyName) << c.profile;
    }
    const CurrentUser noProfile = UserAccountRepository::makeCurrentUser(
        userRecord(R"({"user_id":"65a1b2c3d4e5f60718293a4b","is_active":true,"is_verified":true})"));
    EXPECT_EQ(noProfile.profile, UserAccountProfile());
    EXPECT_EQ(noProfile.role, UserAccountRole::other(QStringLiteral("unknown")));
}

TEST(UserAccountRepositoryTest, UserRecordWithBadIDIsRefused)
{
    for (const char* id : {"", "65a1b2c3d4e5f60718293a4", "not-an-id-not-an-id-1234"}) {
        const QByteArray json = QByteArray(R"({"is_active":true,"is_verified":true,"user_id":")") + id + "\"}";
        try {
            UserAccountRepository::makeCurrentUser(decodeJson<UserPublicDTO>(json));
            ADD_FAILURE() << id;
        } catch (const UserAccountError& error) {
            EXPECT_EQ(error.kind(), UserAccountError::Kind::invalidSessionContract);
            EXPECT_EQ(error.localizedDescription(), QStringLiteral("服务端返回的 user_id 无效。"));
        }
    }
}

namespace {

struct RepositoryOverServer {
    test::LoopbackServer server;
    // No session manager: nothing here is authorised.
    UserAccountRepository repository{
        std::make_shared<UserAccountAPI>(std::make_shared<APIAsyncClient>(server.baseUrl(), nullptr))};

    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }
};

const QByteArray sessionAnswer =
    R"({"access_token":"a","refresh_token":"r","token_type":"bearer","user_id":"65a1b2c3d4e5f60718293a4b"})";

} // namespace

TEST(UserAccountRepositoryTest, BlankRequiredTextIsRefusedBeforeSending)
{
    RepositoryOverServer fixture;
    auto& repository = fixture.repository;
    const UserAccountLocaleContext locale;
    const QString blank = QStringLiteral(" \n\t");
    struct Case {
        const char* name;
        std::function<test::Outcome<void>()> call;
        QString message;
    };
    auto voidOf = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    const Case cases[] = {
        {"register, user name", [&] { return test::run(voidOf(repository.registerAccount({blank, "e", "p", locale, {}}))); },
         QStringLiteral("用户名不能为空。")},
        {"register, e-mail", [&] { return test::run(voidOf(repository.registerAccount({"u", "", "p", locale, {}}))); },
         QStringLiteral("邮箱不能为空。")},
        {"register, password", [&] { return test::run(voidOf(repository.registerAccount({"u", "e", "", locale, {}}))); },
         QStringLiteral("密码不能为空。")},
        {"login, name", [&] { return test::run(voidOf(repository.login({blank, "p", locale}))); },
         QStringLiteral("用户名或邮箱不能为空。")},
        {"login, password", [&] { return test::run(voidOf(repository.login({"u", blank, locale}))); },
         QStringLiteral("密码不能为空。")},
        {"google", [&] { return test::run(voidOf(repository.loginWithGoogle({blank, {}, locale, {}, {}}))); },
         QStringLiteral("Google ID Token不能为空。")},
        {"refresh", [&] { return test::run(voidOf(repository.refreshSession(blank))); },
         QStringLiteral("Refresh Token不能为空。")},
        {"reset", [&] { return test::run(repository.requestPasswordReset(blank)); }, QStringLiteral("邮箱不能为空。")},
        {"change, both blank", [&] { return test::run(repository.changePassword(blank, blank)); },
         QStringLiteral("旧密码不能为空。")},
        {"change, new blank", [&] { return test::run(repository.changePassword("old", blank)); },
         QStringLiteral("新密码不能为空。")},
    };
    for (const Case& c : cases) {
        const auto error = c.call().errorAs<UserAccountError>();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), UserAccountError::Kind::invalidInput) << c.name;
        EXPECT_EQ(error->localizedDescription(), c.message) << c.name;
    }
    EXPECT_TRUE(fixture.server.requests().isEmpty());
}

TEST(UserAccountRepositoryTest, RequiredTextGoesOutUntrimmedOptionalTextTidied)
{
    RepositoryOverServer fixture;
    fixture.server.enqueue(test::ScriptedResponse::json(200, sessionAnswer));
    UserAccountLocaleContext locale{QStringLiteral(" "), QStringLiteral("CN "), QStringLiteral("Asia/Shanghai")};
    const auto session = test::run(fixture.repository.login({QStringLiteral(" ann "), QStringLiteral(" pw "), locale}));
    ASSERT_FALSE(session.error);
    EXPECT_EQ(fixture.lastBody(), QJsonDocument::fromJson(R"({"username_or_email":" ann ","password":" pw ",
        "country":"CN","time_zone":"Asia/Shanghai"})").object());

    fixture.server.enqueue(test::ScriptedResponse::json(200, sessionAnswer));
    test::run(fixture.repository.loginWithGoogle(
        {QStringLiteral(" tok "), QStringLiteral("  "), {}, QStringLiteral(" ios "), QStringLiteral("")}));
    EXPECT_EQ(fixture.lastBody(), QJsonDocument::fromJson(R"({"id_token":" tok ","source":"ios"})").object());
}

TEST(UserAccountRepositoryTest, SessionAnswerBreakingTheContractIsRefused)
{
    RepositoryOverServer fixture;
    fixture.server.enqueue(test::ScriptedResponse::json(
        200, R"({"access_token":"a","refresh_token":"r","token_type":"mac","user_id":"65a1b2c3d4e5f60718293a4b"})"));
    const auto error = test::run(fixture.repository.refreshSession(QStringLiteral("r"))).errorAs<UserAccountError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), invalidSession);
    EXPECT_EQ(fixture.lastBody(), QJsonDocument::fromJson(R"({"refresh_token":"r"})").object());
    EXPECT_FALSE(fixture.server.requests().last().hasHeader("Authorization"));
}
