#pragma once

#include "app/core/ServiceEndpoints.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

class AppDelegate;
class AppViewModel;
class MainView;
class MainWindow;
class ModelModuleCoordinator;
class PersistenceController;
class SysConfig;
class ThreadModuleCoordinator;
class ThreadModuleDependencyRouter;
class UpdaterModel;
class UserAccountModuleCoordinator;

namespace platform {
class GoogleSignInProviding;
class SecretStore;
class UserDefaults;
}

// Builds and owns everything that outlives an account session: the local store, the application
// view model (which owns the account runtime), the account, model and thread modules and the
// main window, wired to each other. It passes the window's first appearance and the
// application's activation on to the modules. GUI thread only.
class AppCompositionRoot : public QObject {
    Q_OBJECT
public:
    // What differs between the program and a test; every default is the program's.
    struct Options {
        ServiceEndpoints endpoints = ServiceEndpoints::configured();
        platform::UserDefaults* defaults = nullptr;           // the standard defaults
        std::shared_ptr<platform::SecretStore> secretStore;   // the desktop's secret service
        QString storePath;                                    // the default local store file
        std::optional<QString> threadMetadataDirectory;       // the default folder
        QString imageCacheDirectory;                          // the default folder
        std::shared_ptr<platform::GoogleSignInProviding> googleSignIn; // the build's client
    };

    explicit AppCompositionRoot(Options options, QObject* parent = nullptr);
    ~AppCompositionRoot() override;

    PersistenceController& persistence() const { return *m_persistence; }
    SysConfig& sysConfig() const { return *m_sysConfig; }
    AppViewModel& appViewModel() const { return *m_appViewModel; }
    ModelModuleCoordinator& modelModule() const { return *m_modelModule; }
    ThreadModuleCoordinator& threadModule() const { return *m_threadModule; }
    UserAccountModuleCoordinator& userAccountModule() const { return *m_userAccountModule; }
    ThreadModuleDependencyRouter& threadModuleDependencies() const { return *m_dependencyRouter; }
    UpdaterModel& updaterModel() const { return *m_updaterModel; }
    AppDelegate& appDelegate() const { return *m_appDelegate; }
    MainWindow& mainWindow() const { return *m_mainWindow; }
    MainView& mainView() const;

    // Shows the main window and runs the first-appearance steps (the status item too, when the
    // delegate is started).
    void showMainWindow();
    // Starts the status item and the quick-chat panel (the program does; tests may not).
    void startAppDelegate();
    // The root view came into view: the model catalogue synchronises (forced) when signed in,
    // and the thread module is activated for the stored user.
    void rootViewAppeared();
    // The application became active: a due synchronisation when signed in, and the thread
    // module's activation either way.
    void applicationBecameActive();

private:
    void checkForUpdates();

    std::unique_ptr<PersistenceController> m_persistence;
    std::unique_ptr<SysConfig> m_sysConfig;
    std::unique_ptr<AppViewModel> m_appViewModel;
    std::unique_ptr<ModelModuleCoordinator> m_modelModule;
    std::unique_ptr<ThreadModuleCoordinator> m_threadModule;
    std::unique_ptr<ThreadModuleDependencyRouter> m_dependencyRouter;
    std::unique_ptr<UserAccountModuleCoordinator> m_userAccountModule;
    std::unique_ptr<UpdaterModel> m_updaterModel;
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::unique_ptr<MainWindow> m_mainWindow;
};

} // namespace velmor
