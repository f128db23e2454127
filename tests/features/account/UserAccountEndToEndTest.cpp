// The account stack, as the application builds it, against the development service.

#include "AccountTestSupport.h"
#include "SessionFixture.h"
#include "backend/AccountSessionEndReason.h"
#include "backend/AuthError.h"
#include "features/account/presentation/UserAccountModuleCoordinator.h"
#include "platform/oauth/GoogleSignInProviding.h"
#include "support/DevService.h"
#include "support/LoopbackServer.h"

#include <QUuid>
#include <QWindow>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

class FixedGoogleToken : public platform::GoogleSignInProviding {
public:
    explicit FixedGoogleToken(QString token) : m_token(std::move(token)) {}
    bool isConfigured() const override { return true; }
    QCoro::Task<std::optional<platform::GoogleSignInResult>> signIn(QWindow*) override
    {
        co_return platform::GoogleSignInResult{m_token};
    }

private:
    QString m_token;
};

// One client's account stack: its own session manager, coordinator and view model, with the
// application's two callbacks recorded.
struct AccountStack {
    explicit AccountStack(const QUrl& base, std::shared_ptr<platform::GoogleSignInProviding> google = {})
    {
        coordinator = std::make_unique<UserAccountModuleCoordinator>(
            session.sessionManager.get(), [this](bool isLoggedIn) { loginStates << isLoggedIn; },
            [this](const AccountSessionEndReason& reason) { ends << reason; },
            UserAccountModuleCoordinator::Dependencies{base, {}, std::move(google)});
        viewModel().setStoredUserIDSource([this] { return session.storedUserID(); });
    }

    UserAccountViewModel& viewModel() { return *coordinator->viewModel(); }
    SessionManager& manager() { return *session.sessionManager; }
    QString storedAccessToken() { return session.tokenStorage->loadSession().value_or(Token{}).accessToken; }

    test::SessionFixture session;
    QList<bool> loginStates;
    QList<AccountSessionEndReason> ends;
    std::unique_ptr<UserAccountModuleCoordinator> coordinator;
};

LoginInput login(const QString& name, const QString& password)
{
    return LoginInput{name, password, UserAccountLocaleContext::current()};
}

void settle()
{
    test::LoopbackServer::waitUntil([] { return false; }, 50);
}

} // namespace

TEST(UserAccountEndToEndTest, RegisterThenSignInAndLoadTheUser)
{
    test::DevService service;
    AccountStack client(service.baseUrl());
    const QString name = QStringLiteral("e2e_") + QUuid::createUuid().toString(QUuid::Id128).left(8);

    QCoro::waitFor(client.viewModel().registerAccount(
        {name, name + QStringLiteral("@example.com"), QStringLiteral("password-1"), UserAccountLocaleContext::current(), {}}));
    ASSERT_EQ(client.viewModel().errorMessage(), std::nullopt);
    ASSERT_TRUE(client.viewModel().currentUser());
    EXPECT_EQ(client.viewModel().currentUser()->username, name);
    EXPECT_TRUE(client.manager().isLoggedIn());
    EXPECT_EQ(client.session.storedUserID(), client.viewModel().currentUser()->userID);

    AccountStack other(service.baseUrl());
    QCoro::waitFor(other.viewModel().logIn(login(service.email(), service.password())));
    ASSERT_EQ(other.viewModel().errorMessage(), std::nullopt);
    ASSERT_TRUE(other.viewModel().currentUser());
    EXPECT_EQ(other.viewModel().currentUser()->email, service.email());
    QCoro::waitFor(other.viewModel().loadCurrentUser());
    EXPECT_EQ(other.viewModel().currentUser()->email, service.email());
    settle();
    EXPECT_EQ(other.loginStates.last(), true);
    EXPECT_TRUE(other.ends.isEmpty());

    // A refused password leaves the client signed out with the service's verdict.
    AccountStack refused(service.baseUrl());
    QCoro::waitFor(refused.viewModel().logIn(login(service.email(), QStringLiteral("wrong-password"))));
    EXPECT_EQ(refused.viewModel().errorMessage(), AuthError::invalidCredentials().localizedDescription());
    EXPECT_FALSE(refused.manager().hasStoredCredentials());
}

TEST(UserAccountEndToEndTest, ExpiringTokenIsRefreshedBeforeTheRequest)
{
    test::DevService service({QStringLiteral("--token-lifetime"), QStringLiteral("2")});
    AccountStack client(service.baseUrl());
    QCoro::waitFor(client.viewModel().logIn(login(service.email(), service.password())));
    ASSERT_TRUE(client.viewModel().currentUser());
    const QString first = client.storedAccessToken();

    test::LoopbackServer::waitUntil([] { return false; }, 2100); // now expired as well
    QCoro::waitFor(client.viewModel().loadCurrentUser());
    EXPECT_EQ(client.viewModel().errorMessage(), std::nullopt);
    EXPECT_TRUE(client.viewModel().currentUser());
    EXPECT_NE(client.storedAccessToken(), first);
    EXPECT_TRUE(client.manager().isLoggedIn());
}

TEST(UserAccountEndToEndTest, PasswordChangeEndsTheOtherSessionWithTheServicesReason)
{
    test::DevService service;
    AccountStack first(service.baseUrl());
    AccountStack second(service.baseUrl());
    QCoro::waitFor(first.viewModel().logIn(login(service.email(), service.password())));
    QCoro::waitFor(second.viewModel().logIn(login(service.email(), service.password())));
    ASSERT_TRUE(first.viewModel().currentUser());
    ASSERT_TRUE(second.viewModel().currentUser());
    settle();

    QCoro::waitFor(second.viewModel().changePassword(service.password(), QStringLiteral("a-new-password")));
    EXPECT_EQ(second.viewModel().noticeMessage(), QStringLiteral("密码已修改。"));
    EXPECT_EQ(second.viewModel().errorMessage(), std::nullopt);

    // The first client's next request meets a 401 asking for a new sign-in.
    QCoro::waitFor(first.viewModel().loadCurrentUser());
    const AuthenticationInvalidation expected{QStringLiteral("PASSWORD_CHANGED"),
                                              QStringLiteral("Your password was changed. Please sign in again."), true};
    EXPECT_EQ(first.manager().authenticationState(), SessionManager::AuthenticationState::invalidated(expected));
    EXPECT_FALSE(first.manager().hasStoredCredentials());
    ASSERT_FALSE(first.ends.isEmpty());
    EXPECT_EQ(first.ends.first(), AccountSessionEndReason::authenticationInvalidated(expected));
    EXPECT_EQ(first.viewModel().currentUser(), std::nullopt);
    EXPECT_EQ(first.viewModel().errorMessage(), expected.message);
    settle();
    EXPECT_EQ(first.loginStates.last(), false);

    // The new password works, the old one no longer does.
    AccountStack third(service.baseUrl());
    QCoro::waitFor(third.viewModel().logIn(login(service.email(), service.password())));
    EXPECT_EQ(third.viewModel().errorMessage(), AuthError::invalidCredentials().localizedDescription());
    QCoro::waitFor(third.viewModel().logIn(login(service.email(), QStringLiteral("a-new-password"))));
    EXPECT_EQ(third.viewModel().errorMessage(), std::nullopt);
    EXPECT_TRUE(third.viewModel().currentUser());
    EXPECT_TRUE(second.manager().isLoggedIn());
}

TEST(UserAccountEndToEndTest, GoogleSignIn)
{
    test::DevService service({QStringLiteral("--google-test-id-token"), QStringLiteral("google-e2e-token")});
    QWindow window; // the presenting window
    AccountStack client(service.baseUrl(), std::make_shared<FixedGoogleToken>(QStringLiteral("google-e2e-token")));
    QCoro::waitFor(client.viewModel().signInWithGoogle());
    EXPECT_EQ(client.viewModel().errorMessage(), std::nullopt);
    ASSERT_TRUE(client.viewModel().currentUser());
    EXPECT_TRUE(client.viewModel().currentUser()->googleID.has_value());

    AccountStack refused(service.baseUrl(), std::make_shared<FixedGoogleToken>(QStringLiteral("forged")));
    QCoro::waitFor(refused.viewModel().signInWithGoogle());
    EXPECT_EQ(refused.viewModel().errorMessage(), AuthError::invalidCredentials().localizedDescription());
    EXPECT_FALSE(refused.manager().hasStoredCredentials());
}
