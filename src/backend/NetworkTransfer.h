#pragma once

#include "backend/HTTPResponse.h"
#include "platform/Cancellation.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmor {

using HeaderMap = QMap<QString, QString>;

// How long a transfer may take. Both limits are ours (QtNetwork's own transfer time-out reports
// itself as a cancellation, which would be indistinguishable from the caller giving up).
struct TransferTimeouts {
    // Longest wait without any progress (connecting, sending, receiving). A request's own
    // interval applies when it is shorter.
    std::chrono::milliseconds idle{std::chrono::seconds(120)};
    // The whole transfer, redirects and body included.
    std::chrono::milliseconds resource{std::chrono::seconds(300)};
};

struct OutgoingRequest {
    QUrl url;
    QByteArray method;
    HeaderMap headers;
    std::optional<QByteArray> body;
    std::chrono::milliseconds timeoutInterval{std::chrono::seconds(180)};
};

// A transfer that failed below HTTP: the network, a time-out or the caller's cancellation.
class TransportError : public Error {
public:
    enum class Kind { network, timedOut, cancelled };
    TransportError(Kind kind, QNetworkReply::NetworkError code, QString description)
        : m_kind(kind), m_code(code), m_description(std::move(description)) {}

    Kind kind() const { return m_kind; }
    QNetworkReply::NetworkError code() const { return m_code; }
    QString localizedDescription() const override { return m_description; }

private:
    Kind m_kind;
    QNetworkReply::NetworkError m_code;
    QString m_description;
};

// Whether two URLs share scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl& a, const QUrl& b);

// One HTTP exchange over QNetworkAccessManager, driven from a coroutine: sends the request,
// follows redirects itself, enforces the time-outs and the caller's cancellation, and hands out the
// body piece by piece.
//
// Redirects: 301, 302, 303, 307 and 308 to http(s) are followed (at most 16 hops; 303, and 301/302
// of a POST, continue as a GET without body, as browsers do). An "Authorization" header is sent only
// to `authorizedOrigin`: on any hop to another origin it is left out. A redirect from https to http
// is not followed; its 3xx answer is the answer.
//
// Resumption always goes through the event loop, never from inside a QtNetwork signal, so the
// owner may destroy the transfer as soon as its coroutine continues. The owning coroutine must keep
// the object alive while it awaits one of its operations.
class NetworkTransfer : public QObject {
    Q_OBJECT
public:
    NetworkTransfer(QNetworkAccessManager* manager, OutgoingRequest request, QUrl authorizedOrigin,
                    TransferTimeouts timeouts, platform::CancellationToken cancel);
    ~NetworkTransfer() override;

    // Sends and waits for the head of the final answer. Throws TransportError, or AuthError::unknown
    // when the answer is not HTTP or the method or a header field cannot be sent as it stands.
    QCoro::Task<void> open();

    const HTTPResponse& response() const { return m_response; }
    // Whether the request that produced the answer carried an "Authorization" header.
    bool carriedAuthorization() const { return m_carriedAuthorization; }

    // The next piece of the body, at most `maxBytes`; empty at the end. Throws TransportError.
    QCoro::Task<QByteArray> read(qint64 maxBytes);
    // The body until its end, or until `limit` bytes when limit >= 0.
    QCoro::Task<QByteArray> readBody(qint64 limit = -1);

    // Caps what QtNetwork buffers ahead of the reader (0: no cap). Call before open().
    void setReadBufferSize(qint64 size) { m_readBufferSize = size; }

private:
    enum class Failure { none, timedOut, cancelled };
    struct Waiter {
        std::coroutine_handle<> handle;
        bool scheduled = false;
    };
    struct ChangeAwaiter {
        NetworkTransfer* transfer;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { transfer->m_waiter->handle = handle; }
        void await_resume() const noexcept {}
    };

    void startReply(const QUrl& url, const QByteArray& method, const HeaderMap& headers,
                    const std::optional<QByteArray>& body);
    void discardReply();
    void notify();
    void restartIdleTimer();
    void fail(Failure failure);
    [[noreturn]] void throwFailure() const;
    bool headReceived() const;

    QNetworkAccessManager* m_manager;
    OutgoingRequest m_request;
    QUrl m_authorizedOrigin;
    TransferTimeouts m_timeouts;
    platform::CancellationToken m_cancel;
    QPointer<QNetworkReply> m_reply;
    QTimer m_idleTimer;
    QTimer m_resourceTimer;
    std::shared_ptr<Waiter> m_waiter = std::make_shared<Waiter>();
    Failure m_failure = Failure::none;
    qint64 m_readBufferSize = 0;
    HTTPResponse m_response;
    bool m_carriedAuthorization = false;
};

} // namespace velmor
