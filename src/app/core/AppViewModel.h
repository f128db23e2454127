#pragma once

#include "app/core/AccountScopedRuntime.h"
#include "app/core/AppModes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velmor {

class AppSessionCoordinator;
class ChatViewModel;
class ModelModuleCoordinator;
class PersistenceController;
class SessionManager;
class TokenStorage;
class UserStorage;

namespace platform {
class SecretStore;
class UserDefaults;
}

// The application-wide state the views read (signed-in flag, thread mode, welcome notice and
// feature guide), the owner of the account session objects for the life of the process, and the
// owner of the current account runtime, which it replaces with a fresh one at the end of every
// account session. GUI thread only.
//
// The session's end runs through the one `AppSessionCoordinator`, which this object builds with
// its steps; every step holds this object weakly and does nothing once it is gone.
class AppViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn WRITE setIsLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(bool showWelcomBanner READ showWelcomBanner WRITE setShowWelcomBanner NOTIFY showWelcomBannerChanged)
    Q_PROPERTY(QString welcomBanner READ welcomBanner NOTIFY welcomBannerChanged)
    Q_PROPERTY(bool showUserGuide READ showUserGuide WRITE setShowUserGuide NOTIFY showUserGuideChanged)
    Q_PROPERTY(bool isAudio READ isAudio WRITE setIsAudio NOTIFY isAudioChanged)
    Q_PROPERTY(bool isEndingAccountSession READ isEndingAccountSession NOTIFY isEndingAccountSessionChanged)
public:
    // Identifiers (object names) of the auxiliary windows that show account data; an ending
    // session closes every top-level window carrying one.
    static const QStringList& accountScopedWindowIdentifiers();

    struct Dependencies {
        // The defaults that hold the session's user ID and the per-user flags; the standard ones
        // when none are given.
        platform::UserDefaults* defaults = nullptr;
        // Where the session item lives; the desktop's secret service when none is given.
        std::shared_ptr<platform::SecretStore> secretStore;
        AccountRuntimeEnvironment runtimeEnvironment;
        ConnectionMode connectionMode = ConnectionMode::websocket;
        // The local store; kept for the features that join the runtime later.
        PersistenceController* store = nullptr;
    };

    explicit AppViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~AppViewModel() override;

    ThreadMode threadMode() const { return m_threadMode; }
    void setThreadMode(ThreadMode mode);
    bool isLoggedIn() const { return m_isLoggedIn; }
    void setIsLoggedIn(bool value);
    bool showWelcomBanner() const { return m_showWelcomBanner; }
    void setShowWelcomBanner(bool value);
    const QString& welcomBanner() const { return m_welcomBanner; }
    bool showUserGuide() const { return m_showUserGuide; }
    void setShowUserGuide(bool value);
    bool isAudio() const { return m_isAudio; }
    void setIsAudio(bool value);
    bool isEndingAccountSession() const { return m_isEndingAccountSession; }

    ConnectionMode connectionMode() const { return m_connectionMode; }
    SessionManager* sessionManager() const { return m_sessionManager.get(); }
    const std::shared_ptr<UserStorage>& currentUserStorage() const { return m_userStorage; }
    const std::shared_ptr<TokenStorage>& tokenStorage() const { return m_tokenStorage; }
    platform::UserDefaults& defaults() const { return *m_defaults; }
    PersistenceController* store() const { return m_store; }

    // The current account runtime; replaced (never changed) at the end of each session.
    const AccountScopedRuntime& accountRuntime() const { return *m_runtime; }

    // The main window's chat and the quick-chat panel's chat of the current runtime.
    ChatViewModel* chatVM() const;
    ChatViewModel* flatChatVM() const;

    // The model module, held weakly, given to the chats of this and every later runtime.
    void attachModelModuleCoordinator(ModelModuleCoordinator* coordinator);
    ModelModuleCoordinator* modelModuleCoordinator() const;

    // The one coordinator of the session's end, made on first use and kept.
    AppSessionCoordinator& appSessionCoordinator();

    // Shows the welcome notice and the feature guide to a user who has not seen them yet.
    void presentWelcomeAndGuide();
    // The welcome and guide keys of a user ID (stored as it is, the empty text for none).
    static QString welcomeKey(const QString& userID);
    static QString welcomeBackKey(const QString& userID);
    static QString featureGuideKey(const QString& userID);

    // The signed-in user's ID, trimmed; none when absent or blank.
    std::optional<QString> currentUserID() const;

    // Signed out, default thread mode, no notice, guide or audio flag.
    void resetSessionFlags();
    // Replaces the account runtime with a fresh one and follows the stored session again.
    void rebuildAccountRuntime();

signals:
    void threadModeChanged(velmor::ThreadMode mode);
    void isLoggedInChanged(bool isLoggedIn);
    void showWelcomBannerChanged(bool show);
    void welcomBannerChanged(const QString& text);
    void showUserGuideChanged(bool show);
    void isAudioChanged(bool isAudio);
    void isEndingAccountSessionChanged(bool isEnding);
    // A new account runtime is installed; everything read from the previous one is stale.
    void accountRuntimeInstalled();

private:
    void installAccountRuntime(std::unique_ptr<AccountScopedRuntime> runtime);
    void observeAuthenticationState();
    void setIsEndingAccountSession(bool value);
    void setWelcomBanner(const QString& text);
    void stopMessageStreaming();
    void clearChatState();
    void applyModelModuleToChats();
    void closeAccountScopedWindows();
    void clearCredentials();

    platform::UserDefaults* m_defaults = nullptr;
    PersistenceController* m_store = nullptr;
    AccountRuntimeEnvironment m_runtimeEnvironment;
    ConnectionMode m_connectionMode;

    ThreadMode m_threadMode = ThreadMode::chat;
    bool m_isLoggedIn = false;
    bool m_showWelcomBanner = false;
    QString m_welcomBanner;
    bool m_showUserGuide = false;
    bool m_isAudio = false;
    bool m_isEndingAccountSession = false;

    std::shared_ptr<TokenStorage> m_tokenStorage;
    std::shared_ptr<UserStorage> m_userStorage;
    std::unique_ptr<SessionManager> m_sessionManager;
    std::unique_ptr<AccountScopedRuntime> m_runtime;
    // Replaced runtimes until the event loop turns (destroyed before the session manager).
    std::vector<std::unique_ptr<AccountScopedRuntime>> m_retiredRuntimes;
    QPointer<ModelModuleCoordinator> m_modelModuleCoordinator;
    std::unique_ptr<AppSessionCoordinator> m_appSessionCoordinator;
};

} // namespace velmor
