#include "app/core/AppCompositionRoot.h"

#include "app/core/AppViewModel.h"
#include "app/core/MainView.h"
#include "app/core/MainWindow.h"
#include "app/core/ThreadModuleDependencyRouter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/OverlayPanel.h"
#include "app/shell/UpdaterModel.h"
#include "backend/AppSessionCoordinator.h"
#include "backend/SessionManager.h"
#include "backend/SysConfig.h"
#include "backend/UserStorage.h"
#include "features/account/presentation/UserAccountModuleCoordinator.h"
#include "features/models/presentation/ModelModuleCoordinator.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "platform/UserDefaults.h"
#include "store/PersistenceController.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

namespace velmor {

AppCompositionRoot::AppCompositionRoot(Options options, QObject* parent) : QObject(parent)
{
    m_persistence = options.storePath.isEmpty() ? std::make_unique<PersistenceController>()
                                                : std::make_unique<PersistenceController>(options.storePath);
    m_sysConfig = std::make_unique<SysConfig>();

    AppViewModel::Dependencies appDependencies;
    appDependencies.defaults = options.defaults;
    appDependencies.secretStore = options.secretStore;
    appDependencies.runtimeEnvironment = {options.endpoints.apiBaseURL, options.endpoints.webSocketBaseURL,
                                          options.imageCacheDirectory};
    appDependencies.connectionMode = ConnectionMode::websocket;
    appDependencies.store = m_persistence.get();
    m_appViewModel = std::make_unique<AppViewModel>(std::move(appDependencies));
    SessionManager* sessionManager = m_appViewModel->sessionManager();

    m_modelModule = std::make_unique<ModelModuleCoordinator>(*sessionManager, *m_persistence, options.endpoints.apiBaseURL);

    m_appViewModel->attachModelModuleCoordinator(m_modelModule.get());

    ThreadModuleCoordinator::Options threadOptions;
    threadOptions.apiBaseURL = options.endpoints.apiBaseURL;
    threadOptions.metadataBaseDirectory = options.threadMetadataDirectory;
    m_threadModule = std::make_unique<ThreadModuleCoordinator>(sessionManager, m_appViewModel->currentUserStorage(),
                                                               m_persistence.get(), std::move(threadOptions));

    QPointer<AppViewModel> app(m_appViewModel.get());
    m_userAccountModule = std::make_unique<UserAccountModuleCoordinator>(
        sessionManager,
        [app](bool isLoggedIn) {
            if (app)
                app->setIsLoggedIn(isLoggedIn);
        },
        [app](const AccountSessionEndReason& reason) {
            if (app)
                app->appSessionCoordinator().endSession(reason);
        },
        UserAccountModuleCoordinator::Dependencies{options.endpoints.apiBaseURL, {}, options.googleSignIn});
    // The signed-in user is checked against the ID this application stores.
    std::shared_ptr<UserStorage> userStorage = m_appViewModel->currentUserStorage();
    m_userAccountModule->viewModel()->setStoredUserIDSource([userStorage] { return userStorage->userID(); });

    m_dependencyRouter = std::make_unique<ThreadModuleDependencyRouter>(*m_appViewModel);
    m_threadModule->attachDependencySink(m_dependencyRouter.get());

    platform::UserDefaults& defaults = m_appViewModel->defaults();
    m_updaterModel = std::make_unique<UpdaterModel>(defaults);
    m_appDelegate = std::make_unique<AppDelegate>(defaults);

    auto* mainView = new MainView(*m_appViewModel, *m_userAccountModule, *m_threadModule, *m_sysConfig);
    m_mainWindow = std::make_unique<MainWindow>(*m_appViewModel, mainView);
    m_mainWindow->setCheckForUpdatesHandler([this] { checkForUpdates(); });
    // Without a tray the status item cannot be clicked: the menu offers its one action instead.
    if (!AppDelegate::statusItemAvailable()) {
        m_mainWindow->setQuickChatHandler([this] { m_appDelegate->togglePanel(); });
        connect(m_appDelegate.get(), &AppDelegate::statusItemWantedChanged, m_mainWindow.get(),
                &MainWindow::setQuickChatEnabled);
    }

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            QTimer::singleShot(0, this, &AppCompositionRoot::applicationBecameActive);
    });
}

AppCompositionRoot::~AppCompositionRoot()
{
    // Views first, then the modules that they and the application view model observe.
    m_mainWindow.reset();
    m_appDelegate.reset();
    m_updaterModel.reset();
    m_userAccountModule.reset();
    m_threadModule.reset();
    m_dependencyRouter.reset();
    m_modelModule.reset();
    m_appViewModel.reset();
}

MainView& AppCompositionRoot::mainView() const
{
    return *m_mainWindow->mainView();
}

void AppCompositionRoot::showMainWindow()
{
    m_mainWindow->show();
    QTimer::singleShot(0, this, &AppCompositionRoot::rootViewAppeared);
}

void AppCompositionRoot::startAppDelegate()
{
    m_appDelegate->applicationDidFinishLaunching();
}

void AppCompositionRoot::checkForUpdates()
{
    const platform::UpdateCheckResult result = m_updaterModel->checkForUpdates();
    if (result.message.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Information, tr("Check for Updates…"), result.message, QMessageBox::Ok,
                                m_mainWindow.get());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void AppCompositionRoot::rootViewAppeared()
{
    m_appDelegate->installDependencies(ApplicationDependencies{m_sysConfig.get(), m_appViewModel.get(),
                                                               m_userAccountModule.get(), m_modelModule.get(),
                                                               m_updaterModel.get(), nullptr});
    m_modelModule->start();
    m_threadModule->activateRuntimeForCurrentUser();
}

void AppCompositionRoot::applicationBecameActive()
{
    SessionManager* sessionManager = m_modelModule->sessionManager();
    if (sessionManager && sessionManager->isLoggedIn())
        m_modelModule->runtime().synchronizationCoordinator().synchronize(false);
    m_threadModule->activateRuntimeForCurrentUser();
}

} // namespace velmor
