#include "app/shell/AppDelegate.h"
#include "app/shell/OverlayPanel.h"
#include "platform/UserDefaults.h"
#include "ShellTestSupport.h"
#include "support/LoopbackServer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmor {
namespace {

using test::FakeAppViewModel;
using test::LoopbackServer;

void settle()
{
    LoopbackServer::waitUntil([] { return false; }, 30);
}

class AppDelegateTest : public testing::Test {
protected:
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    FakeAppViewModel appViewModel;
    AppDelegate delegate{defaults};

    ApplicationDependencies dependencies(QObject* viewModel = nullptr)
    {
        ApplicationDependencies deps;
        deps.appViewModel = viewModel ? viewModel : &appViewModel;
        return deps;
    }
};

TEST_F(AppDelegateTest, StatusItemNeedsASignedInUserAndTheSetting)
{
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.statusItem(), nullptr) << "no dependencies yet";
    delegate.installDependencies(dependencies());

    const struct {
        bool signedIn;
        std::optional<bool> setting; // nothing: the registered default
        bool shown;
    } cases[] = {
        {false, std::nullopt, false}, {true, std::nullopt, true}, {true, false, false},
        {false, true, false},         {true, true, true},
    };
    for (const auto& c : cases) {
        if (c.setting)
            defaults.setBool(AppDelegate::showStatusItemKey, *c.setting);
        else
            defaults.remove(AppDelegate::showStatusItemKey);
        appViewModel.setLoggedIn(c.signedIn);
        settle();
        EXPECT_EQ(delegate.statusItem() != nullptr, c.shown)
            << "signed in " << c.signedIn << ", setting " << (c.setting ? int(*c.setting) : -1);
    }
}

TEST_F(AppDelegateTest, StatusItemIsMadeOnceAndFollowsChangesAtOnce)
{
    delegate.applicationDidFinishLaunching();
    appViewModel.setLoggedIn(true);
    delegate.installDependencies(dependencies());
    QSystemTrayIcon* item = delegate.statusItem();
    ASSERT_NE(item, nullptr);
    delegate.updateStatusItemVisibility();
    EXPECT_EQ(delegate.statusItem(), item);

    defaults.setBool(AppDelegate::showStatusItemKey, false);
    EXPECT_EQ(delegate.statusItem(), nullptr) << "switching the setting off removes it at once";
}

TEST_F(AppDelegateTest, TogglingWithoutDependenciesDoesNothing)
{
    delegate.togglePanel();
    EXPECT_EQ(delegate.panel(), nullptr);
}

TEST_F(AppDelegateTest, SameDependenciesKeepTheContentNewViewModelRebuildsIt)
{
    int chatContents = 0;
    delegate.setContentFactories(
        [&](const AppDelegate::ChatContent&) {
            ++chatContents;
            return new QWidget();
        },
        {});
    delegate.installDependencies(dependencies());
    ASSERT_NE(delegate.panel(), nullptr);
    EXPECT_EQ(chatContents, 1);
    delegate.installDependencies(dependencies());
    EXPECT_EQ(chatContents, 1);

    FakeAppViewModel other;
    other.setLoggedIn(true);
    delegate.installDependencies(dependencies(&other));
    EXPECT_EQ(chatContents, 2);
    delegate.applicationDidFinishLaunching();
    EXPECT_NE(delegate.statusItem(), nullptr) << "the new view model is the one followed";
    appViewModel.setLoggedIn(false);
    settle();
    EXPECT_NE(delegate.statusItem(), nullptr) << "the old view model is no longer followed";
}

TEST_F(AppDelegateTest, PanelSizesByMode)
{
    using M = AppDelegate::UIMode;
    const struct {
        M mode;
        QSize proposed;
        int screenHeight;
        QSize allowed;
    } cases[] = {
        {M::chat, {800, 500}, 900, {460, 120}},  {M::result, {800, 500}, 900, {460, 500}},
        {M::result, {460, 100}, 900, {460, 172}}, {M::result, {460, 2000}, 900, {460, 900}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::allowedPanelSize(c.mode, c.proposed, c.screenHeight), c.allowed) << c.proposed.height();
}

TEST_F(AppDelegateTest, PlacementByFractionCountsUpFromTheBottom)
{
    const QRect frame(0, 25, 1000, 775); // free area under a 25-pixel top bar
    EXPECT_EQ(AppDelegate::originByFraction(frame, {460, 120}, 0.5, 0.06), QPoint(270, 25 + qRound(655 * 0.94)));
    EXPECT_EQ(AppDelegate::originByFraction(frame, {460, 600}, 0.7, 0.2), QPoint(378, 25 + 140));
    EXPECT_EQ(AppDelegate::originByFraction(frame, {460, 120}, -1, 2), QPoint(0, 25)) << "fractions are clamped";

    const QRect screen(0, 0, 1000, 800);
    EXPECT_EQ(AppDelegate::originNearStatusItem(QRect(950, 0, 20, 20), {460, 120}, screen), QPoint(540, 28))
        << "kept inside the screen";
    EXPECT_EQ(AppDelegate::originNearStatusItem(std::nullopt, {460, 120}, screen), QPoint(528, 12));
    EXPECT_EQ(AppDelegate::originNearStatusItem(std::nullopt, {460, 120}, std::nullopt), std::nullopt);
}

TEST_F(AppDelegateTest, SubmittingOpensTheResultPanelAndClosingReturnsToTheHiddenStrip)
{
    QString submitted;
    std::function<void(const QString&)> submit;
    std::function<void()> close;
    delegate.setContentFactories(
        [&](const AppDelegate::ChatContent& chat) {
            submit = chat.submit;
            return new QWidget();
        },
        [&](const AppDelegate::ResultContent& result) {
            submitted = result.initialText;
            close = result.close;
            return new QWidget();
        });
    delegate.installDependencies(dependencies());
    delegate.togglePanel();
    OverlayPanel* panel = delegate.panel();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(460, 120));
    EXPECT_TRUE(delegate.hasMouseMonitor());

    submit(QStringLiteral("hello"));
    EXPECT_EQ(submitted, "hello");
    EXPECT_EQ(delegate.uiMode(), AppDelegate::UIMode::result);
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    EXPECT_EQ(panel->size(), QSize(460, std::max(172, std::min(screenHeight, 600))));
    EXPECT_FALSE(delegate.hasMouseMonitor());
    delegate.closeIfClickedOutside(panel->frameGeometry().bottomRight() + QPoint(50, 50));
    EXPECT_TRUE(panel->isVisible()) << "clicks never hide the result panel";

    close();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(delegate.uiMode(), AppDelegate::UIMode::chat);
    EXPECT_EQ(panel->size(), QSize(460, 120));

    // Closing the result panel any other way also returns to the strip.
    submit(QStringLiteral("again"));
    ASSERT_EQ(delegate.uiMode(), AppDelegate::UIMode::result);
    panel->close();
    EXPECT_EQ(delegate.uiMode(), AppDelegate::UIMode::chat);
    EXPECT_EQ(delegate.panel(), panel) << "the panel is kept";
}

TEST_F(AppDelegateTest, OutsideClicksHideTheStripUnlessAutoClosingIsOff)
{
    delegate.installDependencies(dependencies());
    delegate.togglePanel();
    OverlayPanel* panel = delegate.panel();
    ASSERT_TRUE(panel && panel->isVisible());
    const QPoint outside = panel->frameGeometry().topLeft() - QPoint(30, 30);

    delegate.closeIfClickedOutside(panel->frameGeometry().center());
    EXPECT_TRUE(panel->isVisible()) << "a click inside";

    delegate.setCanAutoClose(false);
    delegate.closeIfClickedOutside(outside);
    delegate.windowDidResignKey();
    EXPECT_TRUE(panel->isVisible());

    delegate.setCanAutoClose(true);
    delegate.closeIfClickedOutside(outside);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(delegate.hasMouseMonitor());
}

} // namespace
} // namespace velmor
