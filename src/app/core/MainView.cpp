#include "app/core/MainView.h"

#include "app/core/AppViewModel.h"
#include "app/shell/FeatureGuideOverlay.h"
#include "app/shell/GuideManager.h"
#include "app/shell/MacBanner.h"
#include "backend/SysConfig.h"
#include "backend/UserStateManager.h"
#include "backend/UserStorage.h"
#include "features/account/presentation/ActivityIndicator.h"
#include "features/account/presentation/ForgotPasswordView.h"
#include "features/account/presentation/MacAuthView.h"
#include "features/account/presentation/UserAccountModuleCoordinator.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace velmor {

MainView::MainView(AppViewModel& appViewModel, UserAccountModuleCoordinator& userAccountModule,
                   ThreadModuleCoordinator& threadModule, SysConfig& sysConfig, QWidget* parent)
    : QWidget(parent)
    , m_appViewModel(&appViewModel)
    , m_userAccountModule(&userAccountModule)
    , m_threadModule(&threadModule)
    , m_sysConfig(&sysConfig)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_signInView = new MacAuthView(userAccountModule.viewModel(), this);
    m_signInView->setObjectName(QStringLiteral("signInView"));
    m_stack->addWidget(m_signInView);

    m_progressView = new QWidget(this);
    m_progressView->setObjectName(QStringLiteral("threadModuleProgress"));
    auto* progressLayout = new QVBoxLayout(m_progressView);
    progressLayout->addStretch();
    progressLayout->addWidget(new ActivityIndicator(24, m_progressView), 0, Qt::AlignCenter);
    progressLayout->addStretch();
    m_stack->addWidget(m_progressView);

    m_guideManager = new GuideManager(this);
    m_guideOverlay = new FeatureGuideOverlay(m_guideManager, this);

    m_welcomeBanner = new MacBanner(this, tr("Welcome to Velmor"), 3.0, MacBanner::Style::notification);
    connect(&appViewModel, &AppViewModel::showWelcomBannerChanged, m_welcomeBanner, &MacBanner::setPresented);
    connect(m_welcomeBanner, &MacBanner::isPresentedChanged, &appViewModel, &AppViewModel::setShowWelcomBanner);
    m_welcomeBanner->setPresented(appViewModel.showWelcomBanner());

    connect(&appViewModel, &AppViewModel::isLoggedInChanged, this, &MainView::refreshContent);
    connect(&threadModule, &ThreadModuleCoordinator::runtimeChanged, this, &MainView::refreshContent);
    m_content = Content::signIn;
    m_stack->setCurrentWidget(m_signInView);
    refreshContent();
}

MainView::~MainView() = default;

void MainView::setMainWindowContentFactory(MainWindowContentFactory factory)
{
    m_contentFactory = std::move(factory);
}

void MainView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_hasShownOnce)
        return;
    m_hasShownOnce = true;
    if (m_sysConfig)
        m_sysConfig->setGeometrySize(QSizeF(size()));
}

void MainView::refreshContent()
{
    if (!m_appViewModel || !m_threadModule)
        return;
    const Content wanted = !m_appViewModel->isLoggedIn() ? Content::signIn
        : m_threadModule->runtime() == nullptr          ? Content::progress
                                                         : Content::mainWindow;
    if (wanted == m_content)
        return;
    m_content = wanted;

    // The main window stack does not outlive its time on screen.
    if (wanted != Content::mainWindow && m_mainWindowStack) {
        m_stack->removeWidget(m_mainWindowStack);
        m_mainWindowStack->deleteLater();
        m_mainWindowStack = nullptr;
    }
    switch (wanted) {
    case Content::signIn:
        // The tour points at the main window's controls: over the sign-in screen it would only
        // stand in the way of signing in.
        m_guideManager->setShowing(false);
        m_stack->setCurrentWidget(m_signInView);
        break;
    case Content::progress:
        m_stack->setCurrentWidget(m_progressView);
        // Asked once per appearance; the coordinator publishes the runtime when it is built.
        QTimer::singleShot(0, this, [this] {
            if (m_content == Content::progress && m_threadModule)
                m_threadModule->activateRuntimeForCurrentUser();
        });
        break;
    case Content::mainWindow:
        showMainWindowStack();
        break;
    }
    emit contentChanged(wanted);
}

void MainView::showMainWindowStack()
{
    auto* stack = new QWidget(this);
    stack->setObjectName(QStringLiteral("mainWindowStack"));
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_contentFactory) {
        if (QWidget* content = m_contentFactory(stack))
            layout->addWidget(content);
    }
    m_mainWindowStack = stack;
    m_stack->addWidget(stack);
    m_stack->setCurrentWidget(stack);
    // The overlays stay above the new content.
    m_guideOverlay->raise();
    m_welcomeBanner->raise();
    runMainWindowAppearance();
}

void MainView::runMainWindowAppearance()
{
    AppViewModel& app = *m_appViewModel;
    app.presentWelcomeAndGuide();
    if (m_sysConfig)
        m_sysConfig->setGeometrySize(QSizeF(size()));

    // The stored ID as it is: with none, the key is the bare suffix.
    UserStateManager::recordLogin(app.currentUserStorage()->userID().value_or(QString()), app.defaults());

    if (app.showUserGuide()) {
        m_guideManager->setGeometrySize(QSizeF(size()));
        m_guideManager->configureSteps();
    }

    if (m_userAccountModule && m_userAccountModule->viewModel())
        m_userAccountModule->viewModel()->loadCurrentUser();
}

} // namespace velmor
