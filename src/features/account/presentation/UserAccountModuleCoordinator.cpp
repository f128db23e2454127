#include "features/account/presentation/UserAccountModuleCoordinator.h"

#include "backend/APIAsyncClient.h"
#include "backend/AccountSessionEndReason.h"
#include "backend/Endpoints.h"
#include "backend/SessionManager.h"
#include "features/account/data/UserAccountAPI.h"
#include "features/account/data/UserAccountRepository.h"
#include "platform/oauth/GoogleSignInClient.h"

namespace velmor {

UserAccountModuleCoordinator::UserAccountModuleCoordinator(SessionManager* sessionManager,
                                                           LoginStateHandler onLoginStateChanged,
                                                           SessionEndedHandler onSessionEnded, QObject* parent)
    : UserAccountModuleCoordinator(sessionManager, std::move(onLoginStateChanged), std::move(onSessionEnded),
                                   Dependencies{}, parent)
{
}

UserAccountModuleCoordinator::UserAccountModuleCoordinator(SessionManager* sessionManager,
                                                           LoginStateHandler onLoginStateChanged,
                                                           SessionEndedHandler onSessionEnded,
                                                           Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_sessionManager(sessionManager)
    , m_onLoginStateChanged(std::move(onLoginStateChanged))
    , m_onSessionEnded(std::move(onSessionEnded))
{
    std::shared_ptr<UserAccountRepositoryProtocol> repository = std::move(dependencies.repository);
    if (!repository) {
        const QUrl base = dependencies.apiBaseURL.isEmpty() ? apiBaseURL() : dependencies.apiBaseURL;
        m_client = std::make_shared<APIAsyncClient>(base, QPointer<SessionManager>(sessionManager));
        repository = std::make_shared<UserAccountRepository>(std::make_shared<UserAccountAPI>(m_client));
    }
    auto googleSignIn = dependencies.googleSignIn;
    if (!googleSignIn)
        googleSignIn = platform::GoogleSignInClient::shared();

    m_viewModel = new UserAccountViewModel(std::make_shared<UserAccountUseCases>(std::move(repository)),
                                           sessionManager, std::move(googleSignIn), this);

    const QPointer<UserAccountModuleCoordinator> self(this);
    m_viewModel->setOnAccountDeactivated([self] {
        if (self)
            self->reportSessionEnded(AccountSessionEndReason::accountDeactivated());
    });

    if (!sessionManager)
        return;
    sessionManager->setOnAuthenticationInvalidated([self](const AuthenticationInvalidation& invalidation) {
        if (self)
            self->reportSessionEnded(AccountSessionEndReason::authenticationInvalidated(invalidation));
    });
    // The current value first, then every published one, each on a later turn of the event loop.
    const bool current = sessionManager->isLoggedIn();
    QMetaObject::invokeMethod(this, [this, current] { handleLoginState(current); }, Qt::QueuedConnection);
    connect(sessionManager, &SessionManager::isLoggedInChanged, this, &UserAccountModuleCoordinator::handleLoginState,
            Qt::QueuedConnection);
}

UserAccountModuleCoordinator::~UserAccountModuleCoordinator() = default;

void UserAccountModuleCoordinator::handleLoginState(bool isLoggedIn)
{
    if (m_onLoginStateChanged)
        m_onLoginStateChanged(isLoggedIn);
    if (!isLoggedIn && m_didReceiveInitialSessionState) {
        m_viewModel->resetState();
        reportSessionEnded(AccountSessionEndReason::sessionManagerLoggedOut());
    }
    m_didReceiveInitialSessionState = true;
}

void UserAccountModuleCoordinator::reportSessionEnded(const AccountSessionEndReason& reason)
{
    if (m_onSessionEnded)
        m_onSessionEnded(reason);
}

} // namespace velmor
