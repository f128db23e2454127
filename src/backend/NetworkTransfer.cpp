#include "backend/NetworkTransfer.h"

#include "backend/AuthError.h"

#include <QAbstractEventDispatcher>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>

#include <algorithm>

namespace velmor {

namespace {

constexpr int kMaxRedirects = 16;

bool isAuthorizationName(const QString& name)
{
    return name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0;
}

bool isTokenChar(QChar c)
{
    if (c.unicode() > 0x7e || c.unicode() <= 0x20)
        return false;
    if (c.isLetterOrNumber())
        return true;
    return QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

// A header field that could end its line early or smuggle another field is never sent.
bool isSendableHeader(const QString& name, const QString& value)
{
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar))
        return false;
    return std::none_of(value.begin(), value.end(),
                        [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; });
}

// Whether an answer whose head arrived was then broken off below HTTP. QtNetwork also reports
// every 4xx and 5xx status as an error (content, protocol-operation, server and proxy codes);
// those are complete answers.
bool brokeOffBelowHTTP(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= QNetworkReply::ConnectionRefusedError && code <= QNetworkReply::UnknownNetworkError)
        || code == QNetworkReply::ProtocolFailure;
}

bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void removeHeader(HeaderMap& headers, QLatin1String name)
{
    for (auto it = headers.begin(); it != headers.end();) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            it = headers.erase(it);
        else
            ++it;
    }
}

int defaultPort(const QString& scheme)
{
    if (scheme == u"https" || scheme == u"wss")
        return 443;
    if (scheme == u"http" || scheme == u"ws")
        return 80;
    return -1;
}

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    if (scheme.isEmpty() || scheme != b.scheme().toLower())
        return false;
    if (a.host().compare(b.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int port = defaultPort(scheme);
    return a.port(port) == b.port(port);
}

NetworkTransfer::NetworkTransfer(QNetworkAccessManager* manager, OutgoingRequest request, QUrl authorizedOrigin,
                                 TransferTimeouts timeouts, platform::CancellationToken cancel)
    : m_manager(manager)
    , m_request(std::move(request))
    , m_authorizedOrigin(std::move(authorizedOrigin))
    , m_timeouts(timeouts)
    , m_cancel(std::move(cancel))
{
    m_idleTimer.setSingleShot(true);
    m_resourceTimer.setSingleShot(true);
    m_idleTimer.setInterval(std::min(m_timeouts.idle, m_request.timeoutInterval));
    m_resourceTimer.setInterval(m_timeouts.resource);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { fail(Failure::timedOut); });
    connect(&m_resourceTimer, &QTimer::timeout, this, [this] { fail(Failure::timedOut); });
}

NetworkTransfer::~NetworkTransfer()
{
    discardReply();
}

QCoro::Task<void> NetworkTransfer::open()
{
    if (m_cancel.isCancelled())
        throw TransportError(TransportError::Kind::cancelled, QNetworkReply::OperationCanceledError,
                             QStringLiteral("cancelled"));
    const QString methodText = QString::fromUtf8(m_request.method);
    if (methodText.isEmpty() || !std::all_of(methodText.begin(), methodText.end(), isTokenChar))
        throw AuthError::unknown();
    for (auto it = m_request.headers.cbegin(); it != m_request.headers.cend(); ++it)
        if (!isSendableHeader(it.key(), it.value()))
            throw AuthError::unknown();

    m_cancel.onCancelled(this, [this] { fail(Failure::cancelled); });
    m_resourceTimer.start();

    QUrl url = m_request.url;
    QByteArray method = m_request.method;
    HeaderMap headers = m_request.headers;
    std::optional<QByteArray> body = m_request.body;

    for (int hops = 0;; ++hops) {
        startReply(url, method, headers, body);
        while (m_failure == Failure::none && !headReceived() && !m_reply->isFinished())
            co_await ChangeAwaiter{this};
        if (m_failure != Failure::none)
            throwFailure();

        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (m_reply->error() != QNetworkReply::NoError)
                throw TransportError(TransportError::Kind::network, m_reply->error(), m_reply->errorString());
            throw AuthError::unknown();
        }

        m_response.statusCode = status.toInt();
        m_response.url = m_reply->url();
        m_response.headers = m_reply->rawHeaderPairs();

        if (isFollowedRedirect(m_response.statusCode)) {
            const QByteArray location = m_reply->rawHeader("Location");
            const QUrl target = location.isEmpty() ? QUrl() : url.resolved(QUrl::fromEncoded(location));
            const QString scheme = target.scheme().toLower();
            const bool downgrade = url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && scheme == u"http";
            if (target.isValid() && (scheme == u"http" || scheme == u"https") && !downgrade) {
                if (hops >= kMaxRedirects)
                    throw TransportError(TransportError::Kind::network, QNetworkReply::TooManyRedirectsError,
                                         QStringLiteral("Too many redirects"));
                const int code = m_response.statusCode;
                if ((code == 303 && method != "HEAD") || ((code == 301 || code == 302) && method == "POST")) {
                    method = "GET";
                    body.reset();
                    removeHeader(headers, QLatin1String("Content-Type"));
                    removeHeader(headers, QLatin1String("Content-Length"));
                }
                discardReply();
                url = target;
                m_response = {};
                continue;
            }
        }
        co_return;
    }
}

QCoro::Task<QByteArray> NetworkTransfer::read(qint64 maxBytes)
{
    for (;;) {
        if (m_failure != Failure::none)
            throwFailure();
        if (!m_reply)
            co_return QByteArray();
        if (m_reply->bytesAvailable() > 0)
            co_return maxBytes < 0 ? m_reply->readAll() : m_reply->read(std::max<qint64>(maxBytes, 1));
        if (m_reply->isFinished()) {
            if (brokeOffBelowHTTP(m_reply->error()))
                throw TransportError(TransportError::Kind::network, m_reply->error(), m_reply->errorString());
            co_return QByteArray();
        }
        co_await ChangeAwaiter{this};
    }
}

QCoro::Task<QByteArray> NetworkTransfer::readBody(qint64 limit)
{
    QByteArray body;
    for (;;) {
        const qint64 want = limit < 0 ? -1 : limit - body.size();
        if (limit >= 0 && want <= 0)
            break;
        const QByteArray piece = co_await read(want);
        if (piece.isEmpty())
            break;
        body += piece;
    }
    co_return body;
}

void NetworkTransfer::startReply(const QUrl& url, const QByteArray& method, const HeaderMap& headers,
                                 const std::optional<QByteArray>& body)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool authorized = sameOrigin(url, m_authorizedOrigin);
    m_carriedAuthorization = false;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (isAuthorizationName(it.key())) {
            if (!authorized)
                continue;
            m_carriedAuthorization = true;
        }
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }

    QNetworkReply* reply = body ? m_manager->sendCustomRequest(request, method, *body)
                                : m_manager->sendCustomRequest(request, method);
    if (m_readBufferSize > 0)
        reply->setReadBufferSize(m_readBufferSize);
    m_reply = reply;

    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { restartIdleTimer(); notify(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { restartIdleTimer(); notify(); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { restartIdleTimer(); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this] { restartIdleTimer(); });
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_idleTimer.stop();
        notify();
    });
    restartIdleTimer();
}

void NetworkTransfer::discardReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply.clear();
    disconnect(reply, nullptr, this, nullptr);
    // Deleting a reply stops its transfer. abort() would too, but QtNetwork then warns when an
    // error status of the same reply is still queued on its way in.
    reply->deleteLater();
}

void NetworkTransfer::notify()
{
    if (m_waiter->scheduled)
        return;
    m_waiter->scheduled = true;
    std::weak_ptr<Waiter> weak = m_waiter;
    QMetaObject::invokeMethod(
        QAbstractEventDispatcher::instance(thread()),
        [weak] {
            auto waiter = weak.lock();
            if (!waiter)
                return;
            waiter->scheduled = false;
            if (auto handle = std::exchange(waiter->handle, {}))
                handle.resume();
        },
        Qt::QueuedConnection);
}

void NetworkTransfer::restartIdleTimer()
{
    if (m_failure == Failure::none)
        m_idleTimer.start();
}

void NetworkTransfer::fail(Failure failure)
{
    if (m_failure != Failure::none)
        return;
    // A time-out that fires after the answer is complete changes nothing: every byte is here.
    if (failure == Failure::timedOut && m_reply && m_reply->isFinished())
        return;
    m_failure = failure;
    m_idleTimer.stop();
    m_resourceTimer.stop();
    if (m_reply && !m_reply->isFinished())
        discardReply();
    notify();
}

void NetworkTransfer::throwFailure() const
{
    if (m_failure == Failure::timedOut)
        throw TransportError(TransportError::Kind::timedOut, QNetworkReply::TimeoutError,
                             QStringLiteral("The request timed out."));
    throw TransportError(TransportError::Kind::cancelled, QNetworkReply::OperationCanceledError,
                         QStringLiteral("cancelled"));
}

bool NetworkTransfer::headReceived() const
{
    return m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

} // namespace velmor
