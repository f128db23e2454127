#include "platform/oauth/GoogleSignInClient.h"

#include "platform/BuildConfig.h"
#include "platform/oauth/GoogleOAuthSession.h"
#include "platform/oauth/GoogleSignInError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHostAddress>
#include <QTimer>
#include <QWindow>
#include <QtNetworkAuth/QOAuth2AuthorizationCodeFlow>
#include <QtNetworkAuth/QOAuthHttpServerReplyHandler>

#include <coroutine>
#include <exception>

namespace velmor::platform {

// One sign-in: the flow, its loopback listener, its secrets and its single outcome.
struct GoogleSignInClient::Attempt : std::enable_shared_from_this<Attempt> {
    GoogleOAuthSession session = GoogleOAuthSession::create();
    QOAuth2AuthorizationCodeFlow* flow = nullptr; // owns the reply handler
    QTimer timer;
    QPointer<QWindow> presentingWindow;

    bool finished = false;
    std::optional<GoogleSignInResult> result;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    ~Attempt()
    {
        if (flow)
            flow->deleteLater();
    }

    void start(const Configuration& configuration);
    void fail(GoogleSignInError::Kind kind, QString detail = {})
    {
        finish(std::nullopt, std::make_exception_ptr(GoogleSignInError(kind, std::move(detail))));
    }
    void finish(std::optional<GoogleSignInResult> value, std::exception_ptr failure);

    // Resumes the waiting sign-in on a later turn of the event loop, never inside a Qt signal of
    // the flow that is being torn down.
    // Holds a plain pointer: GCC 12 destroys the members of a brace-initialised awaiter
    // temporary twice inside co_await, which would release a shared_ptr too early. The
    // caller keeps the attempt alive across the await.
    struct Awaiter {
        Attempt* attempt;
        bool await_ready() const noexcept { return attempt->finished; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { attempt->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

void GoogleSignInClient::Attempt::start(const Configuration& configuration)
{
    flow = new QOAuth2AuthorizationCodeFlow();
    auto* replyHandler = new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, flow);
    if (!replyHandler->isListening()) {
        fail(GoogleSignInError::Kind::callbackUnavailable);
        return;
    }
    replyHandler->setCallbackText(
        QStringLiteral("Sign-in finished. You can close this page and return to Velmor."));

    flow->setReplyHandler(replyHandler);
    flow->setAuthorizationUrl(configuration.authorizationURL);
    flow->setAccessTokenUrl(configuration.tokenURL);
    flow->setClientIdentifier(configuration.clientID);
    if (!configuration.clientSecret.isEmpty())
        flow->setClientIdentifierSharedKey(configuration.clientSecret);
    flow->setScope(configuration.scope);
    flow->setState(QString::fromLatin1(session.state()));

    const GoogleOAuthSession secrets = session;
    flow->setModifyParametersFunction([secrets](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization)
            secrets.addAuthorizationParameters(*parameters);
        else if (stage == QAbstractOAuth::Stage::RequestingAccessToken)
            secrets.addTokenParameters(*parameters);
    });

    const std::weak_ptr<Attempt> weak = weak_from_this();
    auto withAttempt = [weak](auto&& action) {
        if (auto attempt = weak.lock(); attempt && !attempt->finished)
            action(*attempt);
    };

    QObject::connect(flow, &QAbstractOAuth::authorizeWithBrowser, flow, [withAttempt](const QUrl& url) {
        withAttempt([&](Attempt& attempt) {
            if (!QDesktopServices::openUrl(url))
                attempt.fail(GoogleSignInError::Kind::browserUnavailable);
        });
    });

    // Runs after the flow's own handling of the redirect: a redirect with our state and a code has
    // already started the token exchange; everything else ends the attempt here, since the flow
    // itself would only log it and keep waiting.
    QObject::connect(replyHandler, &QAbstractOAuthReplyHandler::callbackReceived, flow,
                     [withAttempt](const QVariantMap& values) {
        withAttempt([&](Attempt& attempt) {
            // A browser also asks the loopback listener for things like "/favicon.ico".
            if (!values.contains(QStringLiteral("state")) && !values.contains(QStringLiteral("code"))
                && !values.contains(QStringLiteral("error")))
                return;
            const auto check = attempt.session.checkCallback(values);
            using Outcome = GoogleOAuthSession::CallbackCheck::Outcome;
            switch (check.outcome) {
            case Outcome::code:
                break;
            case Outcome::stateMismatch:
                attempt.fail(GoogleSignInError::Kind::stateMismatch);
                break;
            case Outcome::error:
                attempt.fail(GoogleSignInError::Kind::authorizationDenied, check.error);
                break;
            case Outcome::missingCode:
                attempt.fail(GoogleSignInError::Kind::authorizationDenied);
                break;
            }
        });
    });

    QObject::connect(flow, &QAbstractOAuth::granted, flow, [withAttempt]() {
        withAttempt([](Attempt& attempt) {
            attempt.finish(GoogleSignInResult{GoogleOAuthSession::idTokenFrom(attempt.flow->extraTokens())}, {});
        });
    });
    QObject::connect(flow, &QAbstractOAuth::requestFailed, flow, [withAttempt](QAbstractOAuth::Error) {
        withAttempt([](Attempt& attempt) { attempt.fail(GoogleSignInError::Kind::tokenExchangeFailed); });
    });
    QObject::connect(flow, &QAbstractOAuth2::error, flow,
                     [withAttempt](const QString& error, const QString&, const QUrl&) {
        withAttempt([&](Attempt& attempt) {
            const bool authorized = attempt.flow->status() != QAbstractOAuth::Status::NotAuthenticated;
            attempt.fail(authorized ? GoogleSignInError::Kind::tokenExchangeFailed
                                    : GoogleSignInError::Kind::authorizationDenied,
                         error);
        });
    });

    timer.setSingleShot(true);
    timer.setInterval(configuration.timeout);
    QObject::connect(&timer, &QTimer::timeout, flow, [withAttempt]() {
        withAttempt([](Attempt& attempt) { attempt.fail(GoogleSignInError::Kind::timedOut); });
    });
    timer.start();

    flow->grant();
}

void GoogleSignInClient::Attempt::finish(std::optional<GoogleSignInResult> value, std::exception_ptr failure)
{
    if (finished)
        return;
    finished = true;
    result = std::move(value);
    error = std::move(failure);
    timer.stop();
    if (flow) {
        // Stop listening now; the flow itself goes once its signal handlers have returned.
        if (auto* handler = qobject_cast<QOAuthHttpServerReplyHandler*>(flow->replyHandler()))
            handler->close();
        flow->deleteLater();
        flow = nullptr;
    }
    if (presentingWindow)
        presentingWindow->requestActivate();
    if (waiter) {
        const std::coroutine_handle<> handle = std::exchange(waiter, {});
        // The attempt stays alive in the waiting coroutine's frame until it resumes. Without an
        // event loop any more (the process is ending) the coroutine is left suspended.
        if (auto* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(application, [handle]() { handle.resume(); }, Qt::QueuedConnection);
    }
}

GoogleSignInClient::GoogleSignInClient(Configuration configuration, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

GoogleSignInClient::~GoogleSignInClient()
{
    cancel();
}

std::shared_ptr<GoogleSignInClient> GoogleSignInClient::shared()
{
    static const std::shared_ptr<GoogleSignInClient> client = [] {
        Configuration configuration;
        configuration.clientID = QString::fromUtf8(buildconfig::googleClientID).trimmed();
        return std::make_shared<GoogleSignInClient>(std::move(configuration));
    }();
    return client;
}

bool GoogleSignInClient::isConfigured() const
{
    return !m_configuration.clientID.trimmed().isEmpty();
}

void GoogleSignInClient::cancel()
{
    if (auto attempt = std::exchange(m_attempt, {}))
        attempt->fail(GoogleSignInError::Kind::cancelled);
}

QCoro::Task<std::optional<GoogleSignInResult>> GoogleSignInClient::signIn(QWindow* presentingWindow)
{
    if (!isConfigured())
        throw GoogleSignInError(GoogleSignInError::Kind::notConfigured);

    cancel();
    auto attempt = std::make_shared<Attempt>();
    attempt->presentingWindow = presentingWindow;
    m_attempt = attempt;
    attempt->start(m_configuration);

    // From here on `this` may go away (its destructor cancels the attempt); only the attempt is used.
    co_await Attempt::Awaiter{attempt.get()};
    if (attempt->error)
        std::rethrow_exception(attempt->error);
    auto result = attempt->result;
    co_return result;
}

} // namespace velmor::platform
