#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace velmor {

class AppViewModel;
class FeatureGuideOverlay;
class GuideManager;
class MacBanner;
class MacAuthView;
class SysConfig;
class ThreadModuleCoordinator;
class UserAccountModuleCoordinator;

// The main window's content: the sign-in screen while signed out, a progress indicator while the
// signed-in user's thread module is being built, then the main window stack. The stack is made
// each time it comes into view and dropped when it leaves, so a later sign-in starts it afresh;
// each appearance runs the per-user welcome, first-login and guide bookkeeping and loads the
// current user.
//
// Over every content: the welcome banner (while the application view model's flag is up) and
// the feature guide's overlay (while the guide shows).
//
// Object names for tests and automation: "signInView", "threadModuleProgress", "mainWindowStack".
class MainView : public QWidget {
    Q_OBJECT
public:
    enum class Content { signIn, progress, mainWindow };

    // Makes the main window stack's content. Without one the stack is empty.
    using MainWindowContentFactory = std::function<QWidget*(QWidget* parent)>;

    MainView(AppViewModel& appViewModel, UserAccountModuleCoordinator& userAccountModule,
             ThreadModuleCoordinator& threadModule, SysConfig& sysConfig, QWidget* parent = nullptr);
    ~MainView() override;

    void setMainWindowContentFactory(MainWindowContentFactory factory);

    Content content() const { return m_content; }
    QWidget* signInView() const { return m_signInView; }
    QWidget* mainWindowStack() const { return m_mainWindowStack; }
    GuideManager* guideManager() const { return m_guideManager; }
    MacBanner* welcomeBanner() const { return m_welcomeBanner; }

signals:
    void contentChanged(velmor::MainView::Content content);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshContent();
    void showMainWindowStack();
    void runMainWindowAppearance();

    QPointer<AppViewModel> m_appViewModel;
    QPointer<UserAccountModuleCoordinator> m_userAccountModule;
    QPointer<ThreadModuleCoordinator> m_threadModule;
    QPointer<SysConfig> m_sysConfig;
    MainWindowContentFactory m_contentFactory;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_signInView = nullptr;
    QWidget* m_progressView = nullptr;
    QPointer<QWidget> m_mainWindowStack;
    GuideManager* m_guideManager = nullptr;
    FeatureGuideOverlay* m_guideOverlay = nullptr;
    MacBanner* m_welcomeBanner = nullptr;
    Content m_content = Content::signIn;
    bool m_hasShownOnce = false;
};

} // namespace velmor
