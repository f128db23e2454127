#pragma once

#include "backend/AccountSessionEndReason.h"
#include "features/account/presentation/UserAccountViewModel.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmor {

class APIAsyncClient;
class SessionManager;
class UserAccountRepositoryProtocol;

namespace platform {
class GoogleSignInProviding;
}

// The account feature's owner for the life of the process. Builds the account stack on its own
// HTTP client, holds the one view model, and turns the session manager's signals into two
// reports to the application: the signed-in flag changed, and the account session ended.
//
// Reports, on the GUI thread:
// - every value of the session manager's `isLoggedIn` (the current one first, each delivered on a
//   later turn of the event loop) goes to `onLoginStateChanged`; every `false` after the first
//   value also resets the view model and reports `sessionManagerLoggedOut`;
// - an invalidation published by the session manager is reported at once as
//   `authenticationInvalidated` with that invalidation;
// - a successful account deactivation is reported as `accountDeactivated`.
class UserAccountModuleCoordinator : public QObject {
    Q_OBJECT
public:
    using LoginStateHandler = std::function<void(bool isLoggedIn)>;
    using SessionEndedHandler = std::function<void(const AccountSessionEndReason& reason)>;

    // What the coordinator builds by default, replaceable for tests and other configurations.
    struct Dependencies {
        QUrl apiBaseURL;                                          // empty: the build's `apiBaseURL()`
        std::shared_ptr<UserAccountRepositoryProtocol> repository; // empty: the real repository on the API
        std::shared_ptr<platform::GoogleSignInProviding> googleSignIn; // empty: the build's Google client
    };

    UserAccountModuleCoordinator(SessionManager* sessionManager, LoginStateHandler onLoginStateChanged,
                                 SessionEndedHandler onSessionEnded, QObject* parent = nullptr);
    UserAccountModuleCoordinator(SessionManager* sessionManager, LoginStateHandler onLoginStateChanged,
                                 SessionEndedHandler onSessionEnded, Dependencies dependencies,
                                 QObject* parent = nullptr);
    ~UserAccountModuleCoordinator() override;

    UserAccountViewModel* viewModel() const { return m_viewModel; }

private:
    void handleLoginState(bool isLoggedIn);
    void reportSessionEnded(const AccountSessionEndReason& reason);

    QPointer<SessionManager> m_sessionManager;
    std::shared_ptr<APIAsyncClient> m_client;
    UserAccountViewModel* m_viewModel = nullptr;
    LoginStateHandler m_onLoginStateChanged;
    SessionEndedHandler m_onSessionEnded;
    bool m_didReceiveInitialSessionState = false;
};

} // namespace velmor
