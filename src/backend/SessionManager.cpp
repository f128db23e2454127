#include "backend/SessionManager.h"

#include "backend/TokenStorage.h"
#include "backend/UserAccountError.h"
#include "backend/UserStorage.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <coroutine>
#include <utility>
#include <vector>

namespace velmor {

namespace {

const QString tokenInvalidCode = QStringLiteral("TOKEN_INVALID");
const QString tokenMissingCode = QStringLiteral("TOKEN_MISSING");
constexpr double accessTokenMarginSeconds = 60.0;

// Runs `work` on the GUI thread's event loop, later.
template<typename Work>
void postToGuiThread(Work work)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    else
        work();
}

bool isStrictBase64(const QString& text)
{
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return false; // padding only at the end
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/';
        if (!inAlphabet)
            return false;
    }
    return padding <= 2;
}

QCoro::Task<> deliverValidAccessToken(QPointer<SessionManager> self,
                                      std::function<void(std::optional<QString>)> completion)
{
    std::optional<QString> token;
    try {
        if (self)
            token = co_await self->validAccessToken();
    } catch (...) {
        token.reset(); // the callback form reports only that there is no token
    }
    postToGuiThread([completion = std::move(completion), token]() {
        if (completion)
            completion(token);
    });
}

QCoro::Task<> deliverRefresh(QPointer<SessionManager> self,
                             std::function<void(std::variant<AuthenticatedSession, AuthError>)> completion)
{
    std::variant<AuthenticatedSession, AuthError> result = AuthError::cancelled();
    try {
        if (!self)
            throw CancelledError();
        result = co_await self->refreshAccessToken();
    } catch (...) {
        result = SessionManager::authErrorForRefreshFailure(std::current_exception());
    }
    postToGuiThread([completion = std::move(completion), result]() {
        if (completion)
            completion(result);
    });
}

} // namespace

// One refresh in flight, shared by every caller that asked while it ran. Its waiters are
// resumed on the event loop once the outcome is known (and, on success, stored).
struct SessionManager::Refresh {
    quint64 generation = 0;
    bool finished = false;
    std::optional<AuthenticatedSession> session;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // Holds a plain pointer (the waiter keeps the refresh alive) and has a constructor: GCC 12
    // destroys the members of an aggregate-initialised temporary in a co_await twice.
    class Awaiter {
    public:
        explicit Awaiter(Refresh* refresh) : m_refresh(refresh) {}
        bool await_ready() const noexcept { return m_refresh->finished; }
        void await_suspend(std::coroutine_handle<> waiter) { m_refresh->waiters.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        Refresh* m_refresh;
    };

    void succeed(AuthenticatedSession value)
    {
        session = std::move(value);
        release();
    }

    void fail(std::exception_ptr failure)
    {
        error = std::move(failure);
        release();
    }

private:
    void release()
    {
        finished = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            postToGuiThread([waiter]() { waiter.resume(); });
    }
};

SessionManager::SessionManager(std::shared_ptr<TokenStorage> tokenStorage, std::shared_ptr<UserStorage> userStorage,
                               std::shared_ptr<SessionRefreshProviding> refreshProvider, QObject* parent)
    : QObject(parent)
    , m_tokenStorage(std::move(tokenStorage))
    , m_userStorage(std::move(userStorage))
    , m_refreshProvider(std::move(refreshProvider))
    , m_clock([] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; })
{
    // A stored session counts only for the user it was stored for: a session left behind by
    // another account must not sign the current "user_id" in.
    const QString userID = m_userStorage->userID().value_or(QString()).trimmed();
    if (!userID.isEmpty()) {
        const std::optional<Token> stored = m_tokenStorage->loadSession();
        if (stored && stored->userID.trimmed() == userID) {
            m_isLoggedIn = true;
            m_authenticationState = AuthenticationState::authenticated(userID);
        }
    }
}

SessionManager::~SessionManager()
{
    detachActiveRefresh(std::make_exception_ptr(CancelledError()));
}

void SessionManager::setOnAuthenticationInvalidated(InvalidationHandler handler)
{
    m_onAuthenticationInvalidated = std::move(handler);
}

void SessionManager::setRefreshProvider(std::shared_ptr<SessionRefreshProviding> provider)
{
    m_refreshProvider = std::move(provider);
}

void SessionManager::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QCoro::Task<QString> SessionManager::validAccessToken()
{
    if (!hasStoredCredentials())
        throw UserAccountError::tokenMissing();
    const std::optional<Token> stored = m_tokenStorage->loadSession();
    if (!stored || stored->accessToken.isEmpty())
        throw UserAccountError::tokenMissing();
    if (!isTokenExpiring(stored->accessToken, accessTokenMarginSeconds))
        co_return stored->accessToken;

    const AuthenticatedSession session = co_await refreshAccessToken();
    co_return session.accessToken;
}

QCoro::Task<AuthenticatedSession> SessionManager::refreshAccessToken()
{
    QPointer<SessionManager> self(this);
    std::shared_ptr<Refresh> refresh = m_activeRefresh;
    if (!refresh) {
        const std::optional<Token> stored = m_tokenStorage->loadSession();
        if (!stored || stored->refreshToken.trimmed().isEmpty())
            throw UserAccountError::tokenMissing();
        if (!m_refreshProvider)
            throw UserAccountError::refreshProviderUnavailable();
        refresh = std::make_shared<Refresh>();
        refresh->generation = m_credentialGeneration;
        m_activeRefresh = refresh;
        // Detached: the coroutine frame frees itself when it ends. The stored refresh token is
        // sent as stored (untrimmed).
        runRefresh(self, refresh, m_refreshProvider, stored->refreshToken);
    }
    // Every refresh in flight belongs to the current generation: clearing detaches it.
    const quint64 generation = refresh->generation;

    co_await Refresh::Awaiter(refresh.get());

    if (!self)
        throw CancelledError();
    if (refresh->error)
        std::rethrow_exception(refresh->error);
    // Credentials cleared after the refresh was stored: its session is no longer this client's.
    if (self->m_credentialGeneration != generation || !refresh->session)
        throw UserAccountError::sessionEnded();
    // A copy: QCoro's co_return of a non-const lvalue moves from it, and the session is shared.
    AuthenticatedSession result = *refresh->session;
    co_return result;
}

QCoro::Task<> SessionManager::runRefresh(QPointer<SessionManager> self, std::shared_ptr<Refresh> refresh,
                                         std::shared_ptr<SessionRefreshProviding> provider, QString refreshToken)
{
    std::optional<AuthenticatedSession> session;
    std::exception_ptr error;
    try {
        session = co_await provider->refreshSession(refreshToken);
    } catch (...) {
        error = std::current_exception();
    }

    // Cleared, replaced or torn down while the provider worked: the waiters have already been
    // released and the outcome belongs to a session that has ended. Nothing is saved and
    // nothing is invalidated.
    if (refresh->finished)
        co_return;
    if (!self) {
        refresh->fail(std::make_exception_ptr(CancelledError()));
        co_return;
    }
    if (self->m_activeRefresh == refresh)
        self->m_activeRefresh.reset();

    if (session) {
        // Stored before the waiters run and in the same step that ends the refresh, so a request
        // arriving now reads the new session instead of starting a second refresh with the
        // spent refresh token.
        if (self->storeSession(*session))
            refresh->succeed(*session);
        else
            refresh->fail(std::make_exception_ptr(UserAccountError::tokenMissing()));
        co_return;
    }

    if (refreshFailureInvalidates(error))
        self->invalidateSession(tokenInvalidCode, localizedDescription(error));
    refresh->fail(error);
}

bool SessionManager::hasStoredCredentials() const
{
    const std::optional<Token> stored = m_tokenStorage->loadSession();
    if (!stored || stored->accessToken.trimmed().isEmpty() || stored->refreshToken.trimmed().isEmpty())
        return false;
    const std::optional<QString> userID = m_userStorage->userID();
    return userID && !userID->trimmed().isEmpty();
}

void SessionManager::saveSession(const AuthenticatedSession& session)
{
    // A session stored from outside (a sign-in) replaces the one a running refresh was started
    // for; that refresh's result must not overwrite it.
    detachActiveRefresh(std::make_exception_ptr(UserAccountError::sessionEnded()));
    storeSession(session);
}

bool SessionManager::storeSession(const AuthenticatedSession& session)
{
    const QString userID = session.userID.trimmed();
    if (session.accessToken.trimmed().isEmpty() || session.refreshToken.trimmed().isEmpty() || userID.isEmpty()) {
        invalidateSession(tokenMissingCode, defaultInvalidationMessage());
        return false;
    }
    m_tokenStorage->saveSession(Token{session.accessToken, session.refreshToken, session.tokenType, session.userID});
    m_userStorage->saveUserID(userID);
    setAuthenticationState(true, AuthenticationState::authenticated(userID), std::nullopt);
    return true;
}

void SessionManager::detachActiveRefresh(std::exception_ptr error)
{
    if (std::shared_ptr<Refresh> refresh = std::exchange(m_activeRefresh, nullptr))
        refresh->fail(std::move(error));
}

void SessionManager::clearCredentials()
{
    ++m_credentialGeneration;
    detachActiveRefresh(std::make_exception_ptr(CancelledError()));
    m_tokenStorage->clearSession();
    m_userStorage->clearUserID();
}

void SessionManager::invalidateSession(const QString& code, const QString& message)
{
    clearCredentials();
    const AuthenticationInvalidation invalidation{code.isEmpty() ? tokenInvalidCode : code, message, true};
    setAuthenticationState(false, AuthenticationState::invalidated(invalidation), invalidation);
}

void SessionManager::signOut()
{
    clearCredentials();
    setAuthenticationState(false, AuthenticationState::unauthenticated(), std::nullopt);
}

void SessionManager::setAuthenticationState(bool isLoggedIn, const AuthenticationState& state,
                                            const std::optional<AuthenticationInvalidation>& invalidation)
{
    if (QThread::currentThread() == thread()) {
        applyAuthenticationState(isLoggedIn, state, invalidation);
        return;
    }
    // Published only on the manager's (GUI) thread; dropped if the manager is gone by then.
    QMetaObject::invokeMethod(
        this, [this, isLoggedIn, state, invalidation]() { applyAuthenticationState(isLoggedIn, state, invalidation); },
        Qt::QueuedConnection);
}

void SessionManager::applyAuthenticationState(bool isLoggedIn, const AuthenticationState& state,
                                              const std::optional<AuthenticationInvalidation>& invalidation)
{
    // Both values are published on every call, also when unchanged; receivers may react by
    // destroying the manager, so each step checks that it still exists.
    QPointer<SessionManager> self(this);
    const AuthenticationState published = state;
    const std::optional<AuthenticationInvalidation> reported = invalidation;

    m_isLoggedIn = isLoggedIn;
    emit isLoggedInChanged(isLoggedIn);
    if (!self)
        return;
    m_authenticationState = published;
    emit authenticationStateChanged(published);
    if (!self)
        return;
    if (reported && m_onAuthenticationInvalidated) {
        const InvalidationHandler handler = m_onAuthenticationInvalidated;
        handler(*reported);
    }
}

void SessionManager::validAccessToken(std::function<void(std::optional<QString>)> completion)
{
    QPointer<SessionManager> self(this);
    auto start = [self, completion = std::move(completion)]() mutable {
        deliverValidAccessToken(self, std::move(completion));
    };
    if (QThread::currentThread() == thread())
        start();
    else
        postToGuiThread(std::move(start));
}

void SessionManager::refreshAccessToken(std::function<void(std::variant<AuthenticatedSession, AuthError>)> completion)
{
    QPointer<SessionManager> self(this);
    auto start = [self, completion = std::move(completion)]() mutable { deliverRefresh(self, std::move(completion)); };
    if (QThread::currentThread() == thread())
        start();
    else
        postToGuiThread(std::move(start));
}

std::optional<double> SessionManager::decodeJWTExpiration(const QString& token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    QString payload = pieces.at(1);
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));
    // Standard Base64 and nothing else: white space, line breaks and a lone trailing
    // character (three '=' of padding) all fail.
    if (!isStrictBase64(payload))
        return std::nullopt;
    const auto bytes = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue exp = document.object().value(QStringLiteral("exp"));
    if (!exp.isDouble())
        return std::nullopt;
    return exp.toDouble();
}

bool SessionManager::isTokenExpiring(const QString& token, double marginSeconds) const
{
    const std::optional<double> expiry = decodeJWTExpiration(token);
    if (!expiry)
        return false; // not a readable JWT: sent as it is, the service decides
    return *expiry - marginSeconds <= m_clock();
}

AuthError SessionManager::authErrorForRefreshFailure(const std::exception_ptr& error)
{
    if (!error)
        return AuthError::other(QString());
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& authError) {
        return authError;
    } catch (const UserAccountError& accountError) {
        if (accountError.kind() == UserAccountError::Kind::authenticationInvalidated)
            return AuthError::invalidCredentials();
        return AuthError::other(accountError.localizedDescription());
    } catch (const CancelledError&) {
        return AuthError::cancelled();
    } catch (...) {
        return AuthError::other(localizedDescription(std::current_exception()));
    }
}

bool SessionManager::refreshFailureInvalidates(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& authError) {
        return authError.kind() == AuthError::Kind::invalidCredentials;
    } catch (const UserAccountError& accountError) {
        return accountError.kind() == UserAccountError::Kind::authenticationInvalidated;
    } catch (...) {
        return false;
    }
}

} // namespace velmor
