#include "AccountTestSupport.h"
#include "FakeUserAccountRepository.h"
#include "SessionFixture.h"
#include "backend/AccountSessionEndReason.h"
#include "features/account/presentation/UserAccountModuleCoordinator.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::demoSession;
using velmor::test::demoUser;
using velmor::test::FakeUserAccountRepository;

namespace {

// Records what the coordinator reports to the application.
struct RecordingApplication {
    QList<bool> loginStates;
    QList<AccountSessionEndReason> ends;

    UserAccountModuleCoordinator::LoginStateHandler loginStateHandler()
    {
        return [this](bool isLoggedIn) { loginStates << isLoggedIn; };
    }
    UserAccountModuleCoordinator::SessionEndedHandler sessionEndedHandler()
    {
        return [this](const AccountSessionEndReason& reason) { ends << reason; };
    }
};

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class UserAccountModuleCoordinatorTest : public ::testing::Test {
protected:
    std::unique_ptr<UserAccountModuleCoordinator> makeCoordinator()
    {
        auto coordinator = std::make_unique<UserAccountModuleCoordinator>(
            session.sessionManager.get(), application.loginStateHandler(), application.sessionEndedHandler(),
            UserAccountModuleCoordinator::Dependencies{{}, repository, {}});
        coordinator->viewModel()->setStoredUserIDSource([this] { return session.storedUserID(); });
        return coordinator;
    }

    test::SessionFixture session;
    std::shared_ptr<FakeUserAccountRepository> repository = std::make_shared<FakeUserAccountRepository>();
    RecordingApplication application;
};

} // namespace

TEST_F(UserAccountModuleCoordinatorTest, FirstValueOnlyReportsTheLoginState)
{
    for (const bool signedIn : {false, true}) {
        if (signedIn)
            session.sessionManager->saveSession(demoSession());
        application = {};
        auto coordinator = makeCoordinator();
        EXPECT_TRUE(application.loginStates.isEmpty()); // delivered on a later turn
        settle();
        EXPECT_EQ(application.loginStates, QList<bool>{signedIn});
        EXPECT_TRUE(application.ends.isEmpty());
    }
}

TEST_F(UserAccountModuleCoordinatorTest, LaterFalseResetsTheViewModelAndEndsTheSession)
{
    session.sessionManager->saveSession(demoSession());
    auto coordinator = makeCoordinator();
    settle();
    auto* viewModel = coordinator->viewModel();
    QCoro::waitFor(viewModel->loadCurrentUser());
    viewModel->setErrorMessage(QStringLiteral("e"));
    viewModel->setNoticeMessage(QStringLiteral("n"));

    session.sessionManager->signOut();
    EXPECT_TRUE(viewModel->currentUser()); // not before the next turn
    settle();
    EXPECT_EQ(application.loginStates, (QList<bool>{true, false}));
    EXPECT_EQ(application.ends, QList{AccountSessionEndReason::sessionManagerLoggedOut()});
    EXPECT_EQ(viewModel->currentUser(), std::nullopt);
    EXPECT_EQ(viewModel->errorMessage(), std::nullopt);
    EXPECT_EQ(viewModel->noticeMessage(), std::nullopt);

    // A repeated false ends again; the application's session coordinator drops the echo.
    session.sessionManager->signOut();
    settle();
    EXPECT_EQ(application.ends.size(), 2);
}

TEST_F(UserAccountModuleCoordinatorTest, InvalidationIsReportedAtOnceWithItsPayload)
{
    session.sessionManager->saveSession(demoSession());
    auto coordinator = makeCoordinator();
    settle();

    session.sessionManager->invalidateSession(QStringLiteral("PASSWORD_CHANGED"), QStringLiteral("sign in again"));
    const AuthenticationInvalidation expected{QStringLiteral("PASSWORD_CHANGED"), QStringLiteral("sign in again"), true};
    ASSERT_EQ(application.ends.size(), 1);
    EXPECT_EQ(application.ends.first(), AccountSessionEndReason::authenticationInvalidated(expected));

    settle(); // then the flag's false follows
    EXPECT_EQ(application.ends.last(), AccountSessionEndReason::sessionManagerLoggedOut());
    EXPECT_EQ(application.loginStates.last(), false);
}

TEST_F(UserAccountModuleCoordinatorTest, SignInMismatchReportsItsInvalidationBeforeReturning)
{
    auto coordinator = makeCoordinator();
    settle();
    repository->user = [] { return demoUser(QStringLiteral("ffffffffffffffffffffffff")); };
    QCoro::waitFor(coordinator->viewModel()->logIn({QStringLiteral("u"), QStringLiteral("p"), {}}));

    const AuthenticationInvalidation expected{QStringLiteral("TOKEN_SUB_MISMATCH"),
                                              QStringLiteral("登录会话与当前用户资料不一致，请重新登录。"), true};
    ASSERT_FALSE(application.ends.isEmpty());
    EXPECT_EQ(application.ends.first(), AccountSessionEndReason::authenticationInvalidated(expected));
    EXPECT_EQ(coordinator->viewModel()->errorMessage(), expected.message);
}

TEST_F(UserAccountModuleCoordinatorTest, DeactivationIsReported)
{
    session.sessionManager->saveSession(demoSession());
    auto coordinator = makeCoordinator();
    settle();
    QCoro::waitFor(coordinator->viewModel()->deactivateAccount());
    EXPECT_EQ(application.ends, QList{AccountSessionEndReason::accountDeactivated()});
    // Ending the session (and clearing the credentials) is the application's business.
    EXPECT_TRUE(session.sessionManager->hasStoredCredentials());
}

TEST_F(UserAccountModuleCoordinatorTest, CallbacksStopWithTheCoordinator)
{
    session.sessionManager->saveSession(demoSession());
    {
        auto coordinator = makeCoordinator();
        settle();
    }
    application = {};
    session.sessionManager->invalidateSession(QStringLiteral("X"), QStringLiteral("y"));
    settle();
    EXPECT_TRUE(application.ends.isEmpty());
    EXPECT_TRUE(application.loginStates.isEmpty());
}
