#include "backend/AppSessionCoordinator.h"

#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using Reason = AccountSessionEndReason;

namespace {

const QString userA = QStringLiteral("65f0c1a2b3c4d5e6f7a8b9c0");

void spin(int ms = 20)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The steps of an end, in the order they must run, with the credential step where it belongs.
QStringList endSteps(bool withCredentials, const QString& reason)
{
    QStringList steps{"setEndingState(true)",     "stopMessageStreaming", "stopRealtimeAudio",
                      "clearChatState",           "resetBrowser",         "clearAccountAuxiliaryState",
                      "closeAccountScopedWindows"};
    if (withCredentials)
        steps << "clearCredentials";
    steps << "transitionToUnauthenticatedState"
          << "rebuildAccountScopedRuntime" << QStringLiteral("onSessionEnded(%1)").arg(reason) << "setEndingState(false)";
    return steps;
}

class AppSessionCoordinatorTest : public ::testing::Test {
protected:
    AppSessionCoordinatorTest()
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
        , tokens(std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults))
        , users(std::make_shared<UserStorage>(defaults))
    {
    }

    void signIn(SessionManager& manager)
    {
        manager.saveSession({QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("bearer"), userA});
    }

    // A manager that starts signed in or out, and a coordinator whose steps record themselves.
    void start(bool signedIn)
    {
        if (signedIn) {
            tokens->saveSession(Token{QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("bearer"), userA});
            users->saveUserID(userA);
        }
        manager = std::make_unique<SessionManager>(tokens, users);
        AppSessionCoordinator::Steps steps;
        const auto record = [this](const char* name) { return [this, name]() { log << QString::fromLatin1(name); }; };
        steps.stopMessageStreaming = record("stopMessageStreaming");
        steps.clearChatState = record("clearChatState");
        steps.stopRealtimeAudio = record("stopRealtimeAudio");
        steps.resetBrowser = record("resetBrowser");
        steps.clearAccountAuxiliaryState = [this]() {
            log << QStringLiteral("clearAccountAuxiliaryState");
            endingDuringSteps.push_back(coordinator->isEndingSession());
            if (onAuxiliaryStep)
                onAuxiliaryStep();
        };
        steps.closeAccountScopedWindows = record("closeAccountScopedWindows");
        steps.clearCredentials = [this]() {
            log << QStringLiteral("clearCredentials");
            manager->signOut(); // as the application's step does: clear, then publish signed out
        };
        steps.transitionToUnauthenticatedState = record("transitionToUnauthenticatedState");
        steps.rebuildAccountScopedRuntime = record("rebuildAccountScopedRuntime");
        steps.setEndingState = [this](bool ending) { log << QStringLiteral("setEndingState(%1)").arg(ending ? "true" : "false"); };
        steps.onSessionEnded = [this](const Reason& reason) {
            log << QStringLiteral("onSessionEnded(%1)").arg(Reason::kindName(reason.kind()));
        };
        coordinator = std::make_unique<AppSessionCoordinator>(manager.get(), steps);
        spin(); // the first state is delivered on the event loop
    }

    QTemporaryDir dir;
    platform::UserDefaults defaults;
    std::shared_ptr<TokenStorage> tokens;
    std::shared_ptr<UserStorage> users;
    std::unique_ptr<SessionManager> manager;
    std::unique_ptr<AppSessionCoordinator> coordinator;
    QStringList log;
    std::vector<bool> endingDuringSteps;
    std::function<void()> onAuxiliaryStep;
};

TEST_F(AppSessionCoordinatorTest, AnInvalidationEndsTheSessionOnceWithoutTheCredentialStep)
{
    for (const bool reportedByAccountModule : {false, true}) {
        SCOPED_TRACE(reportedByAccountModule);
        log.clear();
        start(true);
        if (reportedByAccountModule) {
            // The account module forwards the invalidation inside the call that publishes it.
            manager->setOnAuthenticationInvalidated([this](const AuthenticationInvalidation& invalidation) {
                coordinator->endSession(Reason::authenticationInvalidated(invalidation));
            });
        }
        QSignalSpy ending(coordinator.get(), &AppSessionCoordinator::isEndingSessionChanged);
        const AuthenticationInvalidation first{QStringLiteral("TOKEN_INVALID"), QStringLiteral("first"), true};
        manager->invalidateSession(first.code, first.message);
        EXPECT_EQ(log.isEmpty(), !reportedByAccountModule); // the observation arrives later
        spin();
        const QStringList expected = endSteps(false, QStringLiteral("authenticationInvalidated"));
        EXPECT_EQ(log, expected);
        EXPECT_EQ(coordinator->lastEndReason(), Reason::authenticationInvalidated(first));

        // Another waiting request invalidates again: ignored.
        manager->invalidateSession(QStringLiteral("TOKEN_INVALID"), QStringLiteral("second"));
        spin();
        EXPECT_EQ(log, expected);
        EXPECT_EQ(coordinator->lastEndReason(), Reason::authenticationInvalidated(first));
        EXPECT_FALSE(coordinator->isEndingSession());
        ASSERT_EQ(ending.count(), 2);
        EXPECT_TRUE(ending.at(0).at(0).toBool());
        EXPECT_FALSE(ending.at(1).at(0).toBool());
    }
}

TEST_F(AppSessionCoordinatorTest, SignOutAndDeactivationClearTheCredentialsAndIgnoreTheirOwnEcho)
{
    for (const Reason& reason : {Reason::manualSignOut(), Reason::accountDeactivated()}) {
        const QString name = Reason::kindName(reason.kind());
        SCOPED_TRACE(name.toStdString());
        log.clear();
        endingDuringSteps.clear();
        start(true);
        coordinator->endSession(reason);
        EXPECT_EQ(log, endSteps(true, name)); // all done before endSession returns
        EXPECT_EQ(endingDuringSteps, std::vector<bool>{true});
        EXPECT_FALSE(manager->hasStoredCredentials());
        EXPECT_EQ(manager->authenticationState(), SessionManager::AuthenticationState::unauthenticated());

        spin(); // the unauthenticated state the credential step published
        EXPECT_EQ(log, endSteps(true, name));
        EXPECT_EQ(coordinator->lastEndReason(), reason);
    }
}

TEST_F(AppSessionCoordinatorTest, ASignInReArmsTheCoordinatorForTheNextSession)
{
    start(true);
    coordinator->endSession(Reason::manualSignOut());
    spin();
    log.clear();

    coordinator->endSession(Reason::accountDeactivated()); // already ended: ignored
    EXPECT_TRUE(log.isEmpty());

    signIn(*manager);
    spin();
    // The session manager signs out by itself this time: the end runs without the credential step.
    manager->signOut();
    spin();
    EXPECT_EQ(log, endSteps(false, QStringLiteral("sessionManagerLoggedOut")));
    EXPECT_EQ(coordinator->lastEndReason(), Reason::sessionManagerLoggedOut());
}

TEST_F(AppSessionCoordinatorTest, AClientThatStartsSignedOutEndsNothingUntilItIsInvalidated)
{
    start(false);
    manager->signOut();
    spin();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(coordinator->lastEndReason(), std::nullopt);

    // An invalidation ends a session even before one was seen.
    manager->invalidateSession(QStringLiteral("TOKEN_MISSING"), defaultInvalidationMessage());
    spin();
    EXPECT_EQ(log, endSteps(false, QStringLiteral("authenticationInvalidated")));
}

TEST_F(AppSessionCoordinatorTest, OnlyTheFirstOfSeveralRequestsRuns)
{
    start(true);
    // A request made while the steps run, and one made right after: both dropped.
    onAuxiliaryStep = [this]() { coordinator->endSession(Reason::sessionManagerLoggedOut()); };
    coordinator->endSession(Reason::accountDeactivated());
    coordinator->endSession(Reason::manualSignOut());
    spin();
    EXPECT_EQ(log, endSteps(true, QStringLiteral("accountDeactivated")));
    EXPECT_EQ(coordinator->lastEndReason(), Reason::accountDeactivated());
}

} // namespace
