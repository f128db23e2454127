// The whole application, as the program builds it, against the development service: the demo
// account signs in through the real sign-in screen.

#include "app/core/AppCompositionRoot.h"
#include "app/core/AppViewModel.h"
#include "app/core/MainView.h"
#include "app/core/MainWindow.h"
#include "app/shell/GuideManager.h"
#include "app/shell/MacBanner.h"
#include "backend/AppSessionCoordinator.h"
#include "backend/SessionManager.h"
#include "backend/UserStateManager.h"
#include "features/chat/presentation/ChatViewModel.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "support/DevService.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

void saveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = QStringLiteral(VELMOR_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + u'/' + name, "PNG")) << name.toStdString();
}

template<class W>
W* child(QWidget& root, const char* objectName)
{
    W* widget = root.findChild<W*>(QString::fromLatin1(objectName));
    EXPECT_NE(widget, nullptr) << objectName;
    return widget;
}

} // namespace

TEST(SignInEndToEndTest, DemoAccountSignsInThroughTheSignInScreenAndOutAgain)
{
    test::DevService service;
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));

    AppCompositionRoot::Options options;
    options.endpoints = {service.baseUrl(), service.wsBaseUrl()};
    options.defaults = &defaults;
    options.secretStore = std::make_shared<platform::MemorySecretStore>();
    options.storePath = folder.filePath(QStringLiteral("Tarvo.sqlite"));
    options.threadMetadataDirectory = folder.filePath(QStringLiteral("threads"));
    options.imageCacheDirectory = folder.filePath(QStringLiteral("images"));
    AppCompositionRoot root(std::move(options));
    MainWindow& window = root.mainWindow();
    AppViewModel& app = root.appViewModel();

    root.showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(root.mainView().content(), MainView::Content::signIn);
    EXPECT_TRUE(root.mainView().signInView()->isVisible());
    EXPECT_FALSE(window.quickJournalEntryAction()->isEnabled());
    EXPECT_TRUE(window.checkForUpdatesAction()->isEnabled());
    saveScreenshot(window, QStringLiteral("signed-out.png"));

    auto* email = child<QLineEdit>(window, "loginUsernameOrEmailField");
    auto* password = child<QLineEdit>(window, "loginPasswordField");
    auto* submit = child<QPushButton>(window, "loginSubmitButton");
    ASSERT_TRUE(email && password && submit);
    QTest::keyClicks(email, service.email());
    QTest::keyClicks(password, service.password());
    QTest::mouseClick(submit, Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return root.mainView().content() == MainView::Content::mainWindow; }, 20000));
    QWidget* stack = root.mainView().mainWindowStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isVisible());
    EXPECT_FALSE(root.mainView().signInView()->isVisible());
    EXPECT_TRUE(app.isLoggedIn());
    const std::optional<QString> userID = app.currentUserID();
    ASSERT_TRUE(userID);
    EXPECT_EQ(root.threadModule().activeUserID(), userID);
    // The first appearance for this user: the first welcome, the guide and the first login.
    EXPECT_EQ(app.welcomBanner(), QStringLiteral("Welcome to Velmor"));
    EXPECT_TRUE(app.showUserGuide());
    EXPECT_EQ(UserStateManager::loginState(*userID, defaults), UserStateManager::firstLogin());
    EXPECT_TRUE(root.mainView().welcomeBanner()->isPresented());
    EXPECT_TRUE(root.mainView().guideManager()->isShowing());
    saveScreenshot(window, QStringLiteral("signed-in.png"));

    // The window shows as soon as the session is stored; the sign-in still confirms the user.
    EXPECT_TRUE(QTest::qWaitFor([&] { return submit->isEnabled(); }, 5000));
    // The signed-in user's thread module reaches the main chat.
    auto chatUser = [&]() -> std::optional<QString> {
        const auto& given = ChatThreadModuleRuntimeStateStore::runtimeState(app.chatVM())->dependencies();
        return given ? std::optional(given->userID) : std::nullopt;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return chatUser() == userID; }, 5000));

    // Signing out brings the sign-in screen back, with the stored session gone.
    QPointer<ChatViewModel> firstChat = app.chatVM();
    app.appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.mainView().content() == MainView::Content::signIn; }, 5000));
    EXPECT_FALSE(app.sessionManager()->hasStoredCredentials());
    EXPECT_TRUE(root.mainView().signInView()->isVisible());
    EXPECT_EQ(root.mainView().mainWindowStack(), nullptr);
    EXPECT_EQ(chatUser(), std::nullopt);
    // The unfinished tour does not stay over the sign-in screen.
    EXPECT_FALSE(root.mainView().guideManager()->isShowing());

    // Signing in again works on the new account graph: a new chat gets the thread module, and
    // the notices are not shown a second time.
    password->clear();
    QTest::keyClicks(password, service.password());
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.mainView().content() == MainView::Content::mainWindow; }, 20000));
    EXPECT_TRUE(firstChat.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chatUser() == userID; }, 5000));
    EXPECT_FALSE(app.showWelcomBanner());
    EXPECT_FALSE(app.showUserGuide());
    EXPECT_EQ(UserStateManager::loginState(*userID, defaults), UserStateManager::hasLogin());
}
