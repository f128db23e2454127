#include "AppTestSupport.h"

#include "app/core/ServiceEndpoints.h"
#include "app/shell/AccountWindows.h"
#include "backend/APIAsyncClient.h"
#include "backend/AppSessionCoordinator.h"
#include "backend/ImageRepository.h"
#include "backend/UserStorage.h"
#include "features/messages/domain/MessageStreamCoordinator.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::settle;

namespace {

// Every visible effect of a session's end, in the order it happened.
struct EndRecorder {
    QStringList events;
    QObject context;

    explicit EndRecorder(AppViewModel& app)
    {
        QObject::connect(&app, &AppViewModel::isEndingAccountSessionChanged, &context,
                         [this](bool ending) { events << (ending ? u"ending"_qs : u"ended"_qs); });
        QObject::connect(&app, &AppViewModel::isLoggedInChanged, &context, [this](bool signedIn) {
            events << (signedIn ? u"signedIn"_qs : u"signedOut"_qs);
        });
        QObject::connect(&app, &AppViewModel::accountRuntimeInstalled, &context, [this] { events << u"rebuilt"_qs; });
        QObject::connect(app.sessionManager(), &SessionManager::authenticationStateChanged, &context,
                         [this](const SessionManager::AuthenticationState& state) {
                             if (state.kind == SessionManager::AuthenticationState::Kind::unauthenticated)
                                 events << u"credentialsCleared"_qs;
                         });
        AccountWindows::registerController(&context, [this] { events << u"windowsReset"_qs; });
    }
    ~EndRecorder() { AccountWindows::unregisterController(&context); }
};

} // namespace

TEST(AppViewModelTest, SessionEndRunsInOrderOncePerSessionAndClearsCredentialsForTheUsersOwnEnds)
{
    struct Case {
        AccountSessionEndReason reason;
        bool clearsCredentials;
    };
    const Case cases[] = {
        {AccountSessionEndReason::manualSignOut(), true},
        // A deactivated account must not come back signed in after the rebuild.
        {AccountSessionEndReason::accountDeactivated(), true},
        // For these the session manager has already dropped the credentials itself.
        {AccountSessionEndReason::sessionManagerLoggedOut(), false},
        {AccountSessionEndReason::authenticationInvalidated({QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("expired"), true}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AccountSessionEndReason::kindName(c.reason.kind()).toStdString());
        test::AppFixture fixture;
        AppViewModel& app = *fixture.app;
        fixture.signIn(QStringLiteral("user-a"));
        ASSERT_TRUE(app.isLoggedIn());
        app.setThreadMode(ThreadMode::task);
        app.setIsAudio(true);

        EndRecorder recorder(app);
        app.appSessionCoordinator().endSession(c.reason);
        settle();

        QStringList expected = {u"ending"_qs, u"windowsReset"_qs};
        if (c.clearsCredentials)
            expected << u"credentialsCleared"_qs;
        expected << u"signedOut"_qs << u"rebuilt"_qs;
        if (!c.clearsCredentials)
            expected << u"signedIn"_qs; // the credentials it kept still count after the rebuild
        expected << u"ended"_qs;
        EXPECT_EQ(recorder.events, expected);
        EXPECT_EQ(app.sessionManager()->hasStoredCredentials(), !c.clearsCredentials);
        EXPECT_EQ(app.isLoggedIn(), !c.clearsCredentials);
        EXPECT_EQ(app.threadMode(), ThreadMode::chat);
        EXPECT_FALSE(app.isAudio());
        EXPECT_FALSE(app.isEndingAccountSession());

        // Once per session: a second end of the same session does nothing at all.
        recorder.events.clear();
        app.appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
        settle();
        EXPECT_TRUE(recorder.events.isEmpty()) << recorder.events.join(u',').toStdString();

        // The next sign-in arms it again.
        fixture.signIn(QStringLiteral("user-b"));
        recorder.events.clear();
        app.appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
        settle();
        EXPECT_TRUE(recorder.events.contains(u"rebuilt"_qs));
        EXPECT_FALSE(app.isLoggedIn());
    }
}

TEST(AppViewModelTest, RebuildGivesTheNextUserNewObjectsAndKeepsTheSession)
{
    test::AppFixture fixture;
    AppViewModel& app = *fixture.app;
    fixture.signIn(QStringLiteral("user-a"));

    SessionManager* sessionManager = app.sessionManager();
    const std::shared_ptr<UserStorage> userStorage = app.currentUserStorage();
    const AccountScopedRuntime& before = app.accountRuntime();
    const std::weak_ptr<APIAsyncClient> oldClient = before.apiAsyncClient;
    const std::weak_ptr<ImageRepository> oldImages = before.imageRepository;
    QPointer<MessageStreamCoordinator> oldCoordinator = before.messageStreamCoordinator.get();
    const void* oldSocket = before.messageStreamingService.get();

    app.appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
    fixture.signIn(QStringLiteral("user-b"));

    const AccountScopedRuntime& after = app.accountRuntime();
    EXPECT_EQ(app.sessionManager(), sessionManager);
    EXPECT_EQ(app.currentUserStorage(), userStorage);
    EXPECT_NE(after.messageStreamingService.get(), oldSocket);
    EXPECT_NE(after.apiClient.get(), nullptr);
    EXPECT_NE(static_cast<const void*>(after.apiClient.get()), static_cast<const void*>(after.apiAsyncClient.get()));
    // The previous account's graph is gone once the event loop has turned.
    EXPECT_TRUE(oldClient.expired());
    EXPECT_TRUE(oldImages.expired());
    EXPECT_TRUE(oldCoordinator.isNull());
    EXPECT_TRUE(app.isLoggedIn());
}

TEST(AppViewModelTest, EndingASessionHidesOnlyTheAccountWindows)
{
    test::AppFixture fixture;
    fixture.signIn(QStringLiteral("user-a"));
    QWidget journal;
    journal.setObjectName(QStringLiteral("JournalWindow"));
    QWidget other;
    other.setObjectName(QStringLiteral("SomethingElse"));
    journal.show();
    other.show();

    fixture.app->appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
    EXPECT_FALSE(journal.isVisible());
    EXPECT_TRUE(other.isVisible());
}

TEST(AppViewModelTest, WelcomeNoticesAndGuideOncePerUser)
{
    test::AppFixture fixture;
    AppViewModel& app = *fixture.app;
    platform::UserDefaults& defaults = *fixture.defaults;
    auto present = [&] {
        app.setShowWelcomBanner(false);
        app.setShowUserGuide(false);
        app.presentWelcomeAndGuide();
        return std::make_tuple(app.showWelcomBanner() ? app.welcomBanner() : QString(), app.showUserGuide());
    };
    using Seen = std::tuple<QString, bool>;

    // No stored user: the keys are the bare texts.
    EXPECT_EQ(present(), Seen(u"Welcome to Velmor"_qs, true));
    EXPECT_TRUE(defaults.boolValue(u"Welcome to Velmor"_qs));
    EXPECT_TRUE(defaults.boolValue(u"Welcome Back"_qs));
    EXPECT_TRUE(defaults.boolValue(u"Tip.FeatureXGuide"_qs));
    EXPECT_EQ(present(), Seen(QString(), false));

    // Each user has their own; an ID is used as stored.
    fixture.signIn(QStringLiteral("user-a"));
    EXPECT_EQ(present(), Seen(u"Welcome to Velmor"_qs, true));
    EXPECT_TRUE(defaults.boolValue(u"user-aWelcome to Velmor"_qs));
    EXPECT_EQ(present(), Seen(QString(), false));

    // Welcomed before, but never welcomed back.
    defaults.setBool(u"user-bWelcome to Velmor"_qs, true);
    defaults.setBool(u"user-bTip.FeatureXGuide"_qs, true);
    fixture.signIn(QStringLiteral("user-b"));
    EXPECT_EQ(present(), Seen(u"Welcome Back"_qs, false));
    EXPECT_EQ(present(), Seen(QString(), false));
}

TEST(AppViewModelTest, CurrentUserIDIsTrimmedAndBlankIsNone)
{
    test::AppFixture fixture;
    UserStorage& storage = *fixture.app->currentUserStorage();
    storage.saveUserID(u"  \n"_qs);
    EXPECT_EQ(fixture.app->currentUserID(), std::nullopt);
    storage.saveUserID(u" user-a\n"_qs);
    EXPECT_EQ(fixture.app->currentUserID(), u"user-a"_qs);
}

TEST(ServiceEndpointsTest, EnvironmentOverridesOnlyWithUsableAddresses)
{
    const ServiceEndpoints build = ServiceEndpoints::configured();
    struct Case {
        QString api, socket;
        QUrl expectedApi, expectedSocket;
    };
    const Case cases[] = {
        {QString(), QString(), build.apiBaseURL, build.webSocketBaseURL},
        {u"http://127.0.0.1:8080"_qs, u"ws://127.0.0.1:8080"_qs, QUrl(u"http://127.0.0.1:8080"_qs),
         QUrl(u"ws://127.0.0.1:8080"_qs)},
        // Wrong schemes and relative texts are ignored, each on its own.
        {u"ws://127.0.0.1:8080"_qs, u"https://host"_qs, build.apiBaseURL, build.webSocketBaseURL},
        {u"localhost:8080"_qs, u"wss://sock.example"_qs, build.apiBaseURL, QUrl(u"wss://sock.example"_qs)},
        {u"file:///etc/passwd"_qs, u"   "_qs, build.apiBaseURL, build.webSocketBaseURL},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        if (!c.api.isNull())
            environment.insert(u"VELMOR_API_BASE_URL"_qs, c.api);
        if (!c.socket.isNull())
            environment.insert(u"VELMOR_WS_BASE_URL"_qs, c.socket);
        const ServiceEndpoints endpoints = ServiceEndpoints::fromEnvironment(environment);
        EXPECT_EQ(endpoints.apiBaseURL, c.expectedApi) << c.api.toStdString();
        EXPECT_EQ(endpoints.webSocketBaseURL, c.expectedSocket) << c.socket.toStdString();
    }
}
