#include "AccountTestSupport.h"
#include "FakeUserAccountRepository.h"
#include "SessionFixture.h"
#include "backend/UserAccountError.h"
#include "features/account/presentation/UserAccountViewModel.h"
#include "platform/oauth/GoogleSignInError.h"
#include "platform/oauth/GoogleSignInProviding.h"

#include <QSignalSpy>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::demoSession;
using velmor::test::demoUser;
using velmor::test::demoUserID;
using velmor::test::FakeUserAccountRepository;
using velmor::test::Gate;

namespace {

const QString otherUserID = QStringLiteral("ffffffffffffffffffffffff");

class FakeGoogleSignIn : public platform::GoogleSignInProviding {
public:
    bool configured = true;
    std::function<std::optional<platform::GoogleSignInResult>()> answer = [] {
        return platform::GoogleSignInResult{QStringLiteral(" google-id-token ")};
    };
    QList<QWindow*> presentedOn;

    bool isConfigured() const override { return configured; }
    QCoro::Task<std::optional<platform::GoogleSignInResult>> signIn(QWindow* window) override
    {
        presentedOn << window;
        co_return answer();
    }
};

class UserAccountViewModelTest : public ::testing::Test {
protected:
    UserAccountViewModelTest()
    {
        viewModel.setStoredUserIDSource([this] { return session.storedUserID(); });
        session.sessionManager->setOnAuthenticationInvalidated(
            [this](const AuthenticationInvalidation& invalidation) { invalidations << invalidation; });
    }

    SessionManager& manager() { return *session.sessionManager; }
    void signInDirectly(const QString& userID = demoUserID) { manager().saveSession(demoSession(userID)); }

    test::SessionFixture session;
    std::shared_ptr<FakeUserAccountRepository> repository = std::make_shared<FakeUserAccountRepository>();
    std::shared_ptr<FakeGoogleSignIn> google = std::make_shared<FakeGoogleSignIn>();
    UserAccountViewModel viewModel{std::make_shared<UserAccountUseCases>(repository), session.sessionManager.get(),
                                   google};
    QList<AuthenticationInvalidation> invalidations;
};

LoginInput loginInput()
{
    return LoginInput{QStringLiteral("demo"), QStringLiteral("pw"), {}};
}

} // namespace

TEST_F(UserAccountViewModelTest, LogInSavesSessionAndLoadsTheUser)
{
    viewModel.setErrorMessage(QStringLiteral("old error"));
    viewModel.setNoticeMessage(QStringLiteral("old notice"));
    QSignalSpy flag(&viewModel, &UserAccountViewModel::isAuthenticatingChanged);

    QCoro::waitFor(viewModel.logIn(loginInput()));

    EXPECT_EQ(repository->calls, (QStringList{"login", "currentUser"}));
    EXPECT_EQ(flag.size(), 2);
    EXPECT_FALSE(viewModel.isAuthenticating());
    EXPECT_EQ(viewModel.currentUser(), demoUser());
    EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
    EXPECT_EQ(viewModel.noticeMessage(), std::nullopt);
    EXPECT_TRUE(manager().isLoggedIn());
    EXPECT_EQ(session.storedUserID(), demoUserID);
}

TEST_F(UserAccountViewModelTest, SignInsShareOneGuard)
{
    repository->gate = std::make_shared<Gate>();
    auto first = viewModel.logIn(loginInput());
    ASSERT_TRUE(viewModel.isAuthenticating());
    viewModel.setErrorMessage(QStringLiteral("shown"));

    QCoro::waitFor(viewModel.logIn(loginInput()));
    QCoro::waitFor(viewModel.registerAccount({"u", "e", "p", {}, {}}));
    QCoro::waitFor(viewModel.signInWithGoogle());
    EXPECT_EQ(repository->calls, QStringList{"login"});
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("shown"));
    EXPECT_TRUE(google->presentedOn.isEmpty());

    repository->gate->open();
    QCoro::waitFor(first);
    EXPECT_FALSE(viewModel.isAuthenticating());
    EXPECT_EQ(viewModel.currentUser(), demoUser());
}

TEST_F(UserAccountViewModelTest, SignInFailureLeavesNoSession)
{
    repository->session = []() -> AuthenticatedSession { throw AuthError::invalidCredentials(); };
    QCoro::waitFor(viewModel.logIn(loginInput()));
    EXPECT_EQ(viewModel.errorMessage(), AuthError::invalidCredentials().localizedDescription());
    EXPECT_FALSE(viewModel.isAuthenticating());
    EXPECT_FALSE(manager().hasStoredCredentials());
    EXPECT_EQ(repository->calls, QStringList{"login"});
}

TEST_F(UserAccountViewModelTest, UserOfAnotherAccountInvalidatesTheNewSession)
{
    repository->user = [] { return demoUser(otherUserID); };
    QCoro::waitFor(viewModel.registerAccount({"u", "e", "p", {}, {}}));

    const AuthenticationInvalidation expected{QStringLiteral("TOKEN_SUB_MISMATCH"),
                                              QStringLiteral("登录会话与当前用户资料不一致，请重新登录。"), true};
    EXPECT_EQ(invalidations, QList{expected});
    EXPECT_EQ(manager().authenticationState(), SessionManager::AuthenticationState::invalidated(expected));
    EXPECT_FALSE(manager().isLoggedIn());
    EXPECT_FALSE(manager().hasStoredCredentials());
    EXPECT_EQ(session.storedUserID(), std::nullopt);
    EXPECT_EQ(viewModel.currentUser(), std::nullopt);
    EXPECT_EQ(viewModel.errorMessage(), expected.message);
    EXPECT_FALSE(viewModel.isAuthenticating());
}

TEST_F(UserAccountViewModelTest, SignInWhoseUserCannotBeLoadedIsRolledBack)
{
    repository->user = []() -> CurrentUser { throw AuthError::serverError(QStringLiteral("down")); };
    QSignalSpy loggedIn(session.sessionManager.get(), &SessionManager::isLoggedInChanged);

    QCoro::waitFor(viewModel.logIn(loginInput()));

    ASSERT_EQ(loggedIn.size(), 2); // saved, then taken back
    EXPECT_TRUE(loggedIn.at(0).at(0).toBool());
    EXPECT_FALSE(loggedIn.at(1).at(0).toBool());
    EXPECT_EQ(manager().authenticationState(), SessionManager::AuthenticationState::unauthenticated());
    EXPECT_FALSE(manager().hasStoredCredentials());
    EXPECT_TRUE(invalidations.isEmpty());
    EXPECT_EQ(viewModel.currentUser(), std::nullopt);
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("down"));
    EXPECT_FALSE(viewModel.isAuthenticating());
}

TEST_F(UserAccountViewModelTest, LoadCurrentUserChecksTheStoredUserID)
{
    // Without stored credentials nothing happens at all.
    QSignalSpy flag(&viewModel, &UserAccountViewModel::isLoadingCurrentUserChanged);
    viewModel.setErrorMessage(QStringLiteral("kept"));
    QCoro::waitFor(viewModel.loadCurrentUser());
    EXPECT_EQ(flag.size(), 0);
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("kept"));
    EXPECT_TRUE(repository->calls.isEmpty());

    // A matching ID loads the user and keeps the notice.
    signInDirectly();
    viewModel.setNoticeMessage(QStringLiteral("notice"));
    QCoro::waitFor(viewModel.loadCurrentUser());
    EXPECT_EQ(viewModel.currentUser(), demoUser());
    EXPECT_EQ(viewModel.errorMessage(), std::nullopt);
    EXPECT_EQ(viewModel.noticeMessage(), QStringLiteral("notice"));
    EXPECT_EQ(flag.size(), 2);

    // A failed load keeps the user.
    repository->user = []() -> CurrentUser { throw AuthError::networkUnavailable(); };
    QCoro::waitFor(viewModel.loadCurrentUser());
    EXPECT_EQ(viewModel.currentUser(), demoUser());
    EXPECT_EQ(viewModel.errorMessage(), AuthError::networkUnavailable().localizedDescription());

    // The stored ID is compared as stored, untrimmed.
    repository->user = [] { return demoUser(); };
    session.userStorage->saveUserID(QStringLiteral(" ") + demoUserID);
    QCoro::waitFor(viewModel.loadCurrentUser());
    const QString mismatch = QStringLiteral("当前用户资料与登录会话不一致，请重新登录。");
    EXPECT_EQ(viewModel.currentUser(), std::nullopt);
    EXPECT_EQ(viewModel.errorMessage(), mismatch);
    ASSERT_EQ(invalidations.size(), 1);
    EXPECT_EQ(invalidations.first().code, QStringLiteral("TOKEN_SUB_MISMATCH"));
    EXPECT_EQ(invalidations.first().message, mismatch);
    EXPECT_FALSE(manager().hasStoredCredentials());
    EXPECT_FALSE(viewModel.isLoadingCurrentUser());
}

TEST_F(UserAccountViewModelTest, AccountOperationsPublishNoticesAndErrors)
{
    signInDirectly();
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> start;
        bool (UserAccountViewModel::*flag)() const;
        QString notice;
        QString call;
    };
    UserProfile profile;
    profile.bio = QStringLiteral("hi");
    const Case cases[] = {
        {"profile", [&] { return viewModel.updateProfile(profile); }, &UserAccountViewModel::isUpdatingProfile,
         QStringLiteral("个人资料已更新。"), "updateProfile"},
        {"resend", [&] { return viewModel.resendVerificationEmail(); }, &UserAccountViewModel::isResendingVerification,
         QStringLiteral("验证邮件已发送。"), "resendVerification"},
        {"reset", [&] { return viewModel.requestPasswordReset(QStringLiteral(" a@x ")); },
         &UserAccountViewModel::isRequestingPasswordReset,
         QStringLiteral("如该邮箱存在对应账户，重置链接将发送至该邮箱。"), "requestPasswordReset"},
        {"password", [&] { return viewModel.changePassword(QStringLiteral("old"), QStringLiteral("new")); },
         &UserAccountViewModel::isChangingPassword, QStringLiteral("密码已修改。"), "changePassword"},
    };
    for (const Case& c : cases) {
        repository->gate = std::make_shared<Gate>();
        repository->done = [] {};
        viewModel.setErrorMessage(QStringLiteral("old"));
        auto task = c.start();
        EXPECT_TRUE((viewModel.*c.flag)()) << c.name;
        EXPECT_EQ(viewModel.errorMessage(), std::nullopt) << c.name;
        QCoro::waitFor(c.start()); // guarded: returns at once
        repository->gate->open();
        QCoro::waitFor(task);
        EXPECT_FALSE((viewModel.*c.flag)()) << c.name;
        EXPECT_EQ(viewModel.noticeMessage(), c.notice) << c.name;
        EXPECT_EQ(repository->calls.count(c.call), 1) << c.name;

        repository->gate.reset();
        repository->done = [] { throw AuthError::tooManyRequests(); };
        repository->updatedUser = []() -> CurrentUser { throw AuthError::tooManyRequests(); };
        QCoro::waitFor(c.start());
        EXPECT_EQ(viewModel.noticeMessage(), std::nullopt) << c.name;
        EXPECT_EQ(viewModel.errorMessage(), AuthError::tooManyRequests().localizedDescription()) << c.name;
        EXPECT_FALSE((viewModel.*c.flag)()) << c.name;
        repository->updatedUser = [] { return demoUser(); };
    }
    EXPECT_EQ(repository->lastResetEmail, QStringLiteral(" a@x "));
    EXPECT_EQ(repository->lastProfile, profile);
}

TEST_F(UserAccountViewModelTest, ProfileUpdateTakesWhateverUserComesBack)
{
    repository->updatedUser = [] { return demoUser(otherUserID); };
    QCoro::waitFor(viewModel.updateProfile({}));
    ASSERT_TRUE(viewModel.currentUser());
    EXPECT_EQ(viewModel.currentUser()->userID, otherUserID);
}

TEST_F(UserAccountViewModelTest, GuestsCannotChangeTheirPassword)
{
    signInDirectly();
    repository->user = [] {
        CurrentUser guest = demoUser();
        guest.role = UserAccountRole::guest();
        return guest;
    };
    QSignalSpy guestFlag(&viewModel, &UserAccountViewModel::isGuestAccountChanged);
    QCoro::waitFor(viewModel.loadCurrentUser());
    ASSERT_TRUE(viewModel.isGuestAccount());
    EXPECT_EQ(guestFlag.size(), 1);
    viewModel.setNoticeMessage(QStringLiteral("notice"));

    QSignalSpy flag(&viewModel, &UserAccountViewModel::isChangingPasswordChanged);
    QCoro::waitFor(viewModel.changePassword(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("Guest 账户不支持修改密码。"));
    EXPECT_EQ(viewModel.noticeMessage(), QStringLiteral("notice"));
    EXPECT_EQ(flag.size(), 0);
    EXPECT_EQ(repository->calls.count("changePassword"), 0);
}

TEST_F(UserAccountViewModelTest, DeactivationEndsTheSession)
{
    signInDirectly();
    QCoro::waitFor(viewModel.loadCurrentUser());
    QCoro::waitFor(viewModel.deactivateAccount());
    EXPECT_EQ(viewModel.currentUser(), std::nullopt);
    EXPECT_FALSE(manager().hasStoredCredentials());
    EXPECT_EQ(manager().authenticationState(), SessionManager::AuthenticationState::unauthenticated());
    EXPECT_EQ(viewModel.noticeMessage(), std::nullopt);

    // With a handler the view model leaves the ending to it.
    signInDirectly();
    QCoro::waitFor(viewModel.loadCurrentUser());
    bool userGoneWhenCalled = false;
    int calls = 0;
    viewModel.setOnAccountDeactivated([&] {
        ++calls;
        userGoneWhenCalled = !viewModel.currentUser();
    });
    QCoro::waitFor(viewModel.deactivateAccount());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(userGoneWhenCalled);
    EXPECT_TRUE(manager().hasStoredCredentials());
    EXPECT_FALSE(viewModel.isDeactivating());
}

TEST_F(UserAccountViewModelTest, InvalidationFromTheServiceForgetsTheUser)
{
    signInDirectly();
    QCoro::waitFor(viewModel.loadCurrentUser());
    const AuthenticationInvalidation invalidation{QStringLiteral("SESSION_REVOKED"), QStringLiteral("请重新登录"), true};
    repository->updatedUser = [invalidation]() -> CurrentUser {
        throw UserAccountError::authenticationInvalidated(invalidation);
    };
    QCoro::waitFor(viewModel.updateProfile({}));
    EXPECT_EQ(viewModel.currentUser(), std::nullopt);
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("请重新登录"));
}

TEST_F(UserAccountViewModelTest, GoogleSignIn)
{
    struct Case {
        const char* name;
        bool configured;
        bool window;
        std::function<std::optional<platform::GoogleSignInResult>()> answer;
        std::optional<QString> error; // none: signed in
    };
    auto token = [](std::optional<QString> t) {
        return [t]() -> std::optional<platform::GoogleSignInResult> { return platform::GoogleSignInResult{t}; };
    };
    const Case cases[] = {
        {"not configured", false, true, token(QStringLiteral("t")), QStringLiteral("Google 登录未配置。")},
        {"no window", true, false, token(QStringLiteral("t")), QStringLiteral("无法找到 Google 登录所需的应用窗口。")},
        {"no result", true, true, [] { return std::nullopt; }, QStringLiteral("Google 登录未返回有效结果。")},
        {"no token", true, true, token(std::nullopt), QStringLiteral("Google 登录未返回 ID Token。")},
        {"blank token", true, true, token(QStringLiteral(" \n")), QStringLiteral("Google 登录未返回 ID Token。")},
        {"client failure", true, true,
         []() -> std::optional<platform::GoogleSignInResult> {
             throw platform::GoogleSignInError(platform::GoogleSignInError::Kind::stateMismatch);
         },
         QStringLiteral("Google 登录校验失败，请重试。")},
        {"signed in", true, true, token(QStringLiteral(" tok ")), std::nullopt},
    };
    for (const Case& c : cases) {
        manager().signOut();
        repository->calls.clear();
        google->configured = c.configured;
        google->answer = c.answer;
        std::unique_ptr<QWindow> window(c.window ? new QWindow : nullptr);
        ASSERT_EQ(QGuiApplication::topLevelWindows().isEmpty(), !c.window) << c.name;

        QCoro::waitFor(viewModel.signInWithGoogle());
        EXPECT_FALSE(viewModel.isAuthenticating()) << c.name;
        EXPECT_EQ(viewModel.errorMessage(), c.error) << c.name;
        if (c.error) {
            EXPECT_TRUE(repository->calls.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(google->presentedOn.last(), window.get());
        ASSERT_TRUE(repository->lastGoogleLogin);
        const GoogleLoginInput& input = *repository->lastGoogleLogin;
        EXPECT_EQ(input.idToken, QStringLiteral(" tok "));
        EXPECT_EQ(input.username, std::nullopt);
        EXPECT_EQ(input.source, QStringLiteral("ios"));
        EXPECT_EQ(input.invitationCode, std::nullopt);
        EXPECT_EQ(input.locale, UserAccountLocaleContext::current());
        EXPECT_EQ(viewModel.currentUser(), demoUser());
    }
}

TEST_F(UserAccountViewModelTest, ChangeSignalsFireOnlyOnRealChange)
{
    QSignalSpy errors(&viewModel, &UserAccountViewModel::errorMessageChanged);
    QSignalSpy users(&viewModel, &UserAccountViewModel::currentUserChanged);
    viewModel.setErrorMessage(QStringLiteral("a"));
    viewModel.setErrorMessage(QStringLiteral("a"));
    viewModel.setErrorMessage(std::nullopt);
    viewModel.resetState(); // nothing left to reset
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(users.size(), 0);
}

TEST_F(UserAccountViewModelTest, UseCasesBecomeTheRefreshProvider)
{
    signInDirectly();
    const auto refreshed = test::run(manager().refreshAccessToken());
    ASSERT_FALSE(refreshed.error);
    EXPECT_EQ(repository->lastRefreshToken, QStringLiteral("refresh"));
}
