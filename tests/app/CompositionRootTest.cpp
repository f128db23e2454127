// The application as the program builds it, without a service: what the composition root wires
// between the main window and the shell.

#include "AppTestSupport.h"

#include "app/core/AppCompositionRoot.h"
#include "app/core/MainWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/OverlayPanel.h"
#include "features/models/presentation/ModelModuleCoordinator.h"
#include "features/models/presentation/ModelSynchronizationCoordinator.h"
#include "backend/AppSessionCoordinator.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::settle;

TEST(CompositionRootTest, WithoutATrayTheMenuTogglesTheQuickChatWhileTheStatusItemWouldShow)
{
    if (AppDelegate::statusItemAvailable())
        GTEST_SKIP() << "this desktop shows tray icons";

    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    AppCompositionRoot::Options options;
    // Nothing here needs an answer from the service.
    options.endpoints = {QUrl(QStringLiteral("http://127.0.0.1:9")), QUrl(QStringLiteral("ws://127.0.0.1:9"))};
    options.defaults = &defaults;
    options.secretStore = std::make_shared<platform::MemorySecretStore>();
    options.storePath = folder.filePath(QStringLiteral("Tarvo.sqlite"));
    options.threadMetadataDirectory = folder.filePath(QStringLiteral("threads"));
    options.imageCacheDirectory = folder.filePath(QStringLiteral("images"));
    AppCompositionRoot root(std::move(options));
    QAction* quickChat = root.mainWindow().quickChatAction();

    root.startAppDelegate();
    root.showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root.mainWindow()));
    settle();
    EXPECT_TRUE(quickChat->isVisible());
    EXPECT_FALSE(quickChat->isEnabled()) << "signed out";

    root.appViewModel().sessionManager()->saveSession(
        {QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("bearer"), QStringLiteral("user-1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return quickChat->isEnabled(); }, 2000));

    quickChat->trigger();
    ASSERT_NE(root.appDelegate().panel(), nullptr);
    EXPECT_TRUE(root.appDelegate().panel()->isVisible());
    root.appDelegate().togglePanel();

    defaults.setBool(AppDelegate::showStatusItemKey, false);
    EXPECT_FALSE(quickChat->isEnabled()) << "the setting hides the item, and with it the fallback";
    defaults.setBool(AppDelegate::showStatusItemKey, true);
    EXPECT_TRUE(quickChat->isEnabled());

    root.appViewModel().appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !quickChat->isEnabled(); }, 2000));

    // The model catalogue's synchronisation that signing in started must be over before the
    // store goes away under it.
    auto& synchronization = root.modelModule().runtime().synchronizationCoordinator();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !synchronization.isSynchronizing(); }, 5000));
    settle(200);
}
