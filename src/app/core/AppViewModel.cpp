#include "app/core/AppViewModel.h"

#include "app/shell/AccountWindows.h"
#include "backend/AppSessionCoordinator.h"
#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "features/chat/presentation/ChatViewModel.h"
#include "features/models/presentation/ModelModuleCoordinator.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "platform/KeychainSecretStore.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace velmor {

namespace {

const QString welcomeText = QStringLiteral("Welcome to Velmor");
const QString welcomeBackText = QStringLiteral("Welcome Back");
const QString featureGuideText = QStringLiteral("Tip.FeatureXGuide");

} // namespace

const QStringList& AppViewModel::accountScopedWindowIdentifiers()
{
    static const QStringList identifiers = {
        QStringLiteral("AudioWindow"),          QStringLiteral("SettingsWindow"),
        QStringLiteral("JournalWindow"),        QStringLiteral("CalendarWindow"),
        QStringLiteral("ReminderWindow"),       QStringLiteral("ProjectLibraryWindow"),
        QStringLiteral("ProjectMembersWindow"), QStringLiteral("ProjectNotesWindow"),
        QStringLiteral("CustomWindow"),
    };
    return identifiers;
}

AppViewModel::AppViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults ? dependencies.defaults : &platform::UserDefaults::standard())
    , m_store(dependencies.store)
    , m_runtimeEnvironment(std::move(dependencies.runtimeEnvironment))
    , m_connectionMode(dependencies.connectionMode)
{
    auto secretStore = dependencies.secretStore ? dependencies.secretStore
                                                : std::make_shared<platform::KeychainSecretStore>();
    m_tokenStorage = std::make_shared<TokenStorage>(std::move(secretStore), *m_defaults);
    m_userStorage = std::make_shared<UserStorage>(*m_defaults);
    m_sessionManager = std::make_unique<SessionManager>(m_tokenStorage, m_userStorage);

    m_runtime = AccountScopedRuntime::make(m_sessionManager.get(), m_userStorage, m_runtimeEnvironment);

    setIsLoggedIn(m_sessionManager->hasStoredCredentials());
    appSessionCoordinator();
    observeAuthenticationState();
}

AppViewModel::~AppViewModel()
{
    // The coordinator's steps point back here: it goes first.
    m_appSessionCoordinator.reset();
}

void AppViewModel::setThreadMode(ThreadMode mode)
{
    if (m_threadMode == mode)
        return;
    m_threadMode = mode;
    emit threadModeChanged(mode);
}

void AppViewModel::setIsLoggedIn(bool value)
{
    if (m_isLoggedIn == value)
        return;
    m_isLoggedIn = value;
    emit isLoggedInChanged(value);
}

void AppViewModel::setShowWelcomBanner(bool value)
{
    if (m_showWelcomBanner == value)
        return;
    m_showWelcomBanner = value;
    emit showWelcomBannerChanged(value);
}

void AppViewModel::setWelcomBanner(const QString& text)
{
    if (m_welcomBanner == text)
        return;
    m_welcomBanner = text;
    emit welcomBannerChanged(text);
}

void AppViewModel::setShowUserGuide(bool value)
{
    if (m_showUserGuide == value)
        return;
    m_showUserGuide = value;
    emit showUserGuideChanged(value);
}

void AppViewModel::setIsAudio(bool value)
{
    if (m_isAudio == value)
        return;
    m_isAudio = value;
    emit isAudioChanged(value);
}

void AppViewModel::setIsEndingAccountSession(bool value)
{
    if (m_isEndingAccountSession == value)
        return;
    m_isEndingAccountSession = value;
    emit isEndingAccountSessionChanged(value);
}

AppSessionCoordinator& AppViewModel::appSessionCoordinator()
{
    if (m_appSessionCoordinator)
        return *m_appSessionCoordinator;

    QPointer<AppViewModel> self(this);
    auto weakly = [self](void (AppViewModel::*step)()) {
        return [self, step] {
            if (self)
                (self.data()->*step)();
        };
    };
    AppSessionCoordinator::Steps steps;
    steps.setEndingState = [self](bool ending) {
        if (self)
            self->setIsEndingAccountSession(ending);
    };
    steps.stopMessageStreaming = weakly(&AppViewModel::stopMessageStreaming);
    steps.clearChatState = weakly(&AppViewModel::clearChatState);
    // The realtime voice session, the browser and the project lists join these steps when they
    // join the runtime.
    steps.closeAccountScopedWindows = weakly(&AppViewModel::closeAccountScopedWindows);
    steps.clearCredentials = weakly(&AppViewModel::clearCredentials);
    steps.transitionToUnauthenticatedState = weakly(&AppViewModel::resetSessionFlags);
    steps.rebuildAccountScopedRuntime = weakly(&AppViewModel::rebuildAccountRuntime);
    steps.onSessionEnded = [](const AccountSessionEndReason&) {};
    m_appSessionCoordinator = std::make_unique<AppSessionCoordinator>(m_sessionManager.get(), std::move(steps));
    return *m_appSessionCoordinator;
}

void AppViewModel::observeAuthenticationState()
{
    // Each value is applied on a later turn of the event loop, the current one first.
    auto apply = [this](const SessionManager::AuthenticationState& state) {
        QMetaObject::invokeMethod(
            this,
            [this, state] {
                if (state.kind == SessionManager::AuthenticationState::Kind::authenticated) {
                    if (!m_isEndingAccountSession)
                        setIsLoggedIn(true);
                } else {
                    setIsLoggedIn(false);
                }
            },
            Qt::QueuedConnection);
    };
    apply(m_sessionManager->authenticationState());
    connect(m_sessionManager.get(), &SessionManager::authenticationStateChanged, this, apply);
}

void AppViewModel::stopMessageStreaming()
{
    if (m_runtime && m_runtime->messageStreamCoordinator)
        m_runtime->messageStreamCoordinator->streamService().disconnect();
}

void AppViewModel::clearChatState()
{
    if (!m_runtime)
        return;
    if (m_runtime->chatVM)
        m_runtime->chatVM->clearState();
    if (m_runtime->flatChatVM)
        m_runtime->flatChatVM->clearState();
}

ChatViewModel* AppViewModel::chatVM() const
{
    return m_runtime->chatVM.get();
}

ChatViewModel* AppViewModel::flatChatVM() const
{
    return m_runtime->flatChatVM.get();
}

void AppViewModel::attachModelModuleCoordinator(ModelModuleCoordinator* coordinator)
{
    m_modelModuleCoordinator = coordinator;
    applyModelModuleToChats();
}

ModelModuleCoordinator* AppViewModel::modelModuleCoordinator() const
{
    return m_modelModuleCoordinator.data();
}

void AppViewModel::applyModelModuleToChats()
{
    if (!m_modelModuleCoordinator || !m_runtime)
        return;
    for (ChatViewModel* chat : {m_runtime->chatVM.get(), m_runtime->flatChatVM.get()}) {
        if (chat)
            chat->modelModuleCoordinator = m_modelModuleCoordinator;
    }
}

void AppViewModel::closeAccountScopedWindows()
{
    // Window controllers forget their windows and content first, so nothing of this account is
    // shown again to the next one.
    AccountWindows::resetAll();

    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (accountScopedWindowIdentifiers().contains(widget->objectName()))
            windows << widget;
    }
    for (const QPointer<QWidget>& window : windows) {
        if (!window)
            continue;
        // Hidden rather than asked to close: their own close handlers must not run (a journal
        // would ask to keep its unsaved text). A window meant to go away on closing goes away.
        window->hide();
        if (window->testAttribute(Qt::WA_DeleteOnClose))
            window->deleteLater();
    }
}

void AppViewModel::clearCredentials()
{
    m_sessionManager->clearCredentials();
    m_sessionManager->setAuthenticationState(false, SessionManager::AuthenticationState::unauthenticated(), std::nullopt);
}

void AppViewModel::resetSessionFlags()
{
    setIsLoggedIn(false);
    setThreadMode(ThreadMode::chat);
    setShowWelcomBanner(false);
    setWelcomBanner(QString());
    setShowUserGuide(false);
    setIsAudio(false);
}

void AppViewModel::rebuildAccountRuntime()
{
    resetSessionFlags();
    installAccountRuntime(AccountScopedRuntime::make(m_sessionManager.get(), m_userStorage, m_runtimeEnvironment));
    if (m_sessionManager->hasStoredCredentials())
        setIsLoggedIn(true);
}

void AppViewModel::installAccountRuntime(std::unique_ptr<AccountScopedRuntime> runtime)
{
    // The previous graph is released on a later turn of the event loop: a session can end from
    // inside a call of one of its objects, which must not be destroyed under that call.
    AccountScopedRuntime* previous = m_runtime.get();
    m_retiredRuntimes.push_back(std::move(m_runtime));
    m_runtime = std::move(runtime);
    QTimer::singleShot(0, this, [this, previous] {
        std::erase_if(m_retiredRuntimes, [previous](const auto& retired) { return retired.get() == previous; });
    });
    applyModelModuleToChats();
    emit accountRuntimeInstalled();
}

std::optional<QString> AppViewModel::currentUserID() const
{
    const QString id = m_userStorage->userID().value_or(QString()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

QString AppViewModel::welcomeKey(const QString& userID)
{
    return userID + welcomeText;
}

QString AppViewModel::welcomeBackKey(const QString& userID)
{
    return userID + welcomeBackText;
}

QString AppViewModel::featureGuideKey(const QString& userID)
{
    return userID + featureGuideText;
}

void AppViewModel::presentWelcomeAndGuide()
{
    const QString userID = m_userStorage->userID().value_or(QString());
    platform::UserDefaults& defaults = *m_defaults;
    if (!defaults.boolValue(welcomeKey(userID))) {
        setWelcomBanner(welcomeText);
        setShowWelcomBanner(true);
        defaults.setBool(welcomeKey(userID), true);
        defaults.setBool(welcomeBackKey(userID), true);
    } else if (!defaults.boolValue(welcomeBackKey(userID))) {
        setWelcomBanner(welcomeBackText);
        setShowWelcomBanner(true);
        defaults.setBool(welcomeBackKey(userID), true);
    }
    if (!defaults.boolValue(featureGuideKey(userID))) {
        setShowUserGuide(true);
        defaults.setBool(featureGuideKey(userID), true);
    }
}

} // namespace velmor
