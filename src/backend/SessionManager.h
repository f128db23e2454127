#pragma once

#include "backend/AuthError.h"
#include "backend/AuthenticatedSession.h"
#include "backend/AuthenticationInvalidation.h"
#include "backend/SessionRefreshProviding.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace velmor {

class TokenStorage;
class UserStorage;

// The one owner of the signed-in account's session. Lives on the GUI thread; every operation
// runs on its event loop (network waits are asynchronous), so the state needs no lock. The
// stored session is read afresh on every call; the token storage keeps the only copy.
class SessionManager : public QObject {
    Q_OBJECT
public:
    struct AuthenticationState {
        enum class Kind { authenticated, invalidated, unauthenticated };
        Kind kind = Kind::unauthenticated;
        QString userID;                                      // authenticated
        std::optional<AuthenticationInvalidation> invalidation; // invalidated

        static AuthenticationState authenticated(QString userID) { return {Kind::authenticated, std::move(userID), {}}; }
        static AuthenticationState invalidated(AuthenticationInvalidation i) { return {Kind::invalidated, {}, std::move(i)}; }
        static AuthenticationState unauthenticated() { return {}; }
        bool operator==(const AuthenticationState&) const = default;
    };

    using InvalidationHandler = std::function<void(const AuthenticationInvalidation&)>;
    using Clock = std::function<double()>; // seconds since 1970

    SessionManager(std::shared_ptr<TokenStorage> tokenStorage, std::shared_ptr<UserStorage> userStorage,
                   std::shared_ptr<SessionRefreshProviding> refreshProvider = {}, QObject* parent = nullptr);
    ~SessionManager() override;

    bool isLoggedIn() const { return m_isLoggedIn; }
    const AuthenticationState& authenticationState() const { return m_authenticationState; }

    // Where the signed-in user's ID is kept; the account module checks a loaded user against it.
    const std::shared_ptr<UserStorage>& userStorage() const { return m_userStorage; }

    void setOnAuthenticationInvalidated(InvalidationHandler handler);
    void setRefreshProvider(std::shared_ptr<SessionRefreshProviding> provider);

    // An access token that is not about to expire (refreshed first when it expires within 60 s).
    QCoro::Task<QString> validAccessToken();
    // One refresh shared by every caller that asks while it runs.
    QCoro::Task<AuthenticatedSession> refreshAccessToken();

    bool hasStoredCredentials() const;
    void saveSession(const AuthenticatedSession& session);
    void clearCredentials();
    void invalidateSession(const QString& code, const QString& message);
    void setAuthenticationState(bool isLoggedIn, const AuthenticationState& state,
                                const std::optional<AuthenticationInvalidation>& invalidation);
    // clearCredentials, then unauthenticated.
    void signOut();

    // Callback forms; handlers are called once, later, on the GUI thread.
    void validAccessToken(std::function<void(std::optional<QString>)> completion);
    void refreshAccessToken(std::function<void(std::variant<AuthenticatedSession, AuthError>)> completion);

    static std::optional<double> decodeJWTExpiration(const QString& token);
    bool isTokenExpiring(const QString& token, double marginSeconds) const;
    static AuthError authErrorForRefreshFailure(const std::exception_ptr& error);
    static bool refreshFailureInvalidates(const std::exception_ptr& error);

    // Tests replace the wall clock.
    void setClock(Clock clock);
    quint64 credentialGeneration() const { return m_credentialGeneration; }

signals:
    // Emitted on every assignment, also when the value did not change (a saved refresh
    // publishes `authenticated` again), in this order: isLoggedIn, then the state.
    void isLoggedInChanged(bool isLoggedIn);
    void authenticationStateChanged(const velmor::SessionManager::AuthenticationState& state);

private:
    struct Refresh;
    // The refresh itself, detached from every caller: a caller that stops waiting does not stop it.
    static QCoro::Task<> runRefresh(QPointer<SessionManager> self, std::shared_ptr<Refresh> refresh,
                                    std::shared_ptr<SessionRefreshProviding> provider, QString refreshToken);
    // Stores a complete session and publishes it; invalidates with "TOKEN_MISSING" otherwise.
    bool storeSession(const AuthenticatedSession& session);
    // Releases the waiters of the refresh in flight with `error`; its late result is dropped.
    void detachActiveRefresh(std::exception_ptr error);
    void applyAuthenticationState(bool isLoggedIn, const AuthenticationState& state,
                                  const std::optional<AuthenticationInvalidation>& invalidation);

    std::shared_ptr<TokenStorage> m_tokenStorage;
    std::shared_ptr<UserStorage> m_userStorage;
    std::shared_ptr<SessionRefreshProviding> m_refreshProvider;
    InvalidationHandler m_onAuthenticationInvalidated;
    std::shared_ptr<Refresh> m_activeRefresh;
    quint64 m_credentialGeneration = 0;
    bool m_isLoggedIn = false;
    AuthenticationState m_authenticationState;
    Clock m_clock;
};

} // namespace velmor
