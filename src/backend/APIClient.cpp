#include "backend/APIClient.h"

#include "backend/APIAsyncClient.h"
#include "backend/ErrorResponse.h"
#include "backend/SessionManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace velmor {

using namespace std::chrono_literals;

struct APIClient::Core {
    QUrl baseURL;
    QPointer<SessionManager> sessionManager;
    QNetworkAccessManager manager;
    // Idle time as the request's own 180 s interval; the whole transfer is practically unbounded.
    TransferTimeouts timeouts{300s, std::chrono::hours(24 * 7)};
    // Cleared when the client goes; pending work then stops and reports unknown.
    bool clientAlive = true;
};

namespace {

using Core = APIClient::Core;
using Outcome = std::variant<QByteArray, AuthError>;

QCoro::Task<Outcome> exchange(std::shared_ptr<Core> core, std::optional<QString> accessToken, QString path,
                              QString method, std::optional<HeaderMap> headers, std::optional<QByteArray> body)
{
    for (int attempt = 0;; ++attempt) {
        if (!core->clientAlive)
            co_return AuthError::unknown();
        const QUrl url = APIAsyncClient::resolve(core->baseURL, path);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"http" && scheme != u"https"))
            co_return AuthError::unknown();

        HeaderMap sent = headers.value_or(HeaderMap());
        if (accessToken)
            sent = APIAsyncClient::applyBearerToken(sent, *accessToken);

        NetworkTransfer transfer(&core->manager, OutgoingRequest{url, method.toUtf8(), sent, body, 180s}, core->baseURL,
                                 core->timeouts, {});
        QByteArray data;
        std::optional<AuthError> failure;
        try {
            co_await transfer.open();
            data = co_await transfer.readBody();
        } catch (const AuthError& error) {
            failure = error;
        } catch (const std::exception& error) {
            // This client reports every transport failure alike, with its description.
            failure = AuthError::networkError(localizedDescription(error));
        }
        if (failure)
            co_return *failure;

        const int status = transfer.response().statusCode;
        if (status == 401) {
            // Another origin's 401 says nothing about our session.
            if (!sameOrigin(transfer.response().url, core->baseURL))
                co_return AuthError::invalidCredentials();
            if (!core->clientAlive)
                co_return AuthError::unknown();
            SessionManager* sessionManager = core->sessionManager;
            // One refresh and one resend at most: a second 401 is final.
            if (!sessionManager || attempt > 0)
                co_return AuthError::invalidCredentials();
            std::optional<QString> fresh;
            try {
                const AuthenticatedSession session = co_await sessionManager->refreshAccessToken();
                fresh = session.accessToken;
            } catch (...) {
            }
            if (!fresh)
                co_return AuthError::invalidCredentials();
            accessToken = fresh;
            continue;
        }
        if (status == 400) {
            const auto error = ErrorResponse::fromJson(data);
            co_return AuthError::badRequest(error ? error->detail : QStringLiteral("Bad Request"));
        }
        if (status >= 200 && status <= 299)
            co_return data;
        co_return AuthError::unknown();
    }
}

QCoro::Task<void> run(std::shared_ptr<Core> core, std::optional<QString> accessToken, QString path, QString method,
                      std::optional<HeaderMap> headers, std::optional<QByteArray> body,
                      APIClient::RawCompletion completion)
{
    Outcome outcome = AuthError::unknown();
    try {
        outcome = co_await exchange(std::move(core), std::move(accessToken), std::move(path), std::move(method),
                                    std::move(headers), std::move(body));
    } catch (...) {
        // exchange reports every failure as an outcome; this only keeps the handler's promise.
    }
    APIClient::deliver([completion = std::move(completion), outcome = std::move(outcome)] { completion(outcome); });
}

} // namespace

APIClient::APIClient(QUrl baseURL, QPointer<SessionManager> sessionManager)
    : m_core(std::make_shared<Core>())
{
    m_core->baseURL = std::move(baseURL);
    m_core->sessionManager = std::move(sessionManager);
    m_core->manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

APIClient::~APIClient()
{
    m_core->clientAlive = false;
}

const QUrl& APIClient::baseURL() const
{
    return m_core->baseURL;
}

SessionManager* APIClient::sessionManager() const
{
    return m_core->sessionManager;
}

void APIClient::setTimeouts(TransferTimeouts timeouts)
{
    m_core->timeouts = timeouts;
}

void APIClient::sendRaw(std::optional<QString> accessToken, QString path, QString method,
                        std::optional<HeaderMap> headers, std::optional<QByteArray> body, RawCompletion completion)
{
    run(m_core, std::move(accessToken), std::move(path), std::move(method), std::move(headers), std::move(body),
        std::move(completion));
}

void APIClient::deliver(std::function<void()> handler)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(handler), Qt::QueuedConnection);
}

} // namespace velmor
