#pragma once

#include "backend/AuthError.h"
#include "backend/Endpoints.h"
#include "backend/FileTransferResult.h"
#include "backend/HTTPResponse.h"
#include "backend/MultipartFormData.h"
#include "backend/NetworkTransfer.h"
#include "backend/SessionManager.h"
#include "platform/Cancellation.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

namespace velmor {

struct APIResult {
    QByteArray body;
    HTTPResponse response;
};

// The service's request that the user sign in again.
struct ReloginSignal {
    QString code;
    QString message;
    bool relogin = true;
    bool operator==(const ReloginSignal&) const = default;
};

// The one HTTP client to the service's REST API. Builds requests against its base URL,
// attaches the session's bearer token (to the API origin only), refreshes once and retries once
// on a first 401, and translates every failure into AuthError. It logs nothing.
//
// The bearer token goes only to the origin (scheme, host, port) of the base URL: an absolute URL
// on another origin, and any redirect hop to another origin, is sent without "Authorization", and
// a 401 from such an origin is an ordinary failure that never touches the session.
//
// Time-outs: a transfer fails with AuthError::connectionTimeout after 120 s without progress
// (each request's own 180 s interval, 300 s for downloads, only tightens that) or after 300 s in
// all; setTimeouts() changes both.
//
// The network state lives in a shared core that every running request keeps alive, so a
// client may be destroyed while its requests are still under way. Use it from the thread that
// made it.
class APIAsyncClient {
public:
    APIAsyncClient(QUrl baseURL, QPointer<SessionManager> sessionManager);
    ~APIAsyncClient();
    APIAsyncClient(const APIAsyncClient&) = delete;
    APIAsyncClient& operator=(const APIAsyncClient&) = delete;

    const QUrl& baseURL() const;
    SessionManager* sessionManager() const;

    // Applies to requests started afterwards.
    void setTimeouts(TransferTimeouts timeouts);
    TransferTimeouts timeouts() const;

    // Plain send: no token, no status check.
    QCoro::Task<APIResult> sendRequest(QString path, QString method, std::optional<HeaderMap> headers = {},
                                       std::optional<QByteArray> body = {}, platform::CancellationToken cancel = {});
    // Authorised send: the body and response only for 2xx; AuthError / UserAccountError otherwise.
    QCoro::Task<APIResult> sendAuthorized(QString path, QString method, std::optional<HeaderMap> headers = {},
                                          std::optional<QByteArray> body = {}, std::optional<QString> accessToken = {},
                                          int attempt = 0, platform::CancellationToken cancel = {});
    // The headers with "Authorization" set to "Bearer <token>", replacing any entry of that name
    // in any letter case.
    static HeaderMap applyBearerToken(std::optional<HeaderMap> headers, const QString& accessToken);
    // After a 401: invalidates on a re-login signal or a second 401, else one shared refresh.
    QCoro::Task<QString> handleUnauthorized(std::optional<QByteArray> body, int attempt);

    // Multipart upload with the bearer token; returns the answer's body.
    QCoro::Task<QByteArray> uploadMultipart(QString path, MultipartFormData form, platform::CancellationToken cancel = {});
    // Streams the answer into a file in chunks, optionally keeping a bounded copy in memory.
    // An existing file is truncated first. Any failure after the file was opened removes it:
    // a cancellation fails with CancelledError, a broken transfer with its AuthError, a failed
    // write with FileTransferError. Failures before the body (time-out, refused host, cancellation)
    // are AuthErrors as for every request; an error status is mapped from at most 65,536 body bytes.
    QCoro::Task<FileTransferResult> downloadFile(QString path, QString method, std::optional<HeaderMap> headers,
                                                 std::optional<QByteArray> body, QString destination,
                                                 QString accessToken, bool collectsData, qint64 maxCollectedBytes,
                                                 qint64 chunkSize, int attempt = 0,
                                                 platform::CancellationToken cancel = {});
    // Creates the destination's folder and an empty file when none exists. Throws FileTransferError.
    static void prepareDownloadDestination(const QString& destination);

    // Failure mapping (pure).
    static AuthError mapHTTPStatus(int statusCode, const std::optional<QByteArray>& body);
    static AuthError mapTransportError(QNetworkReply::NetworkError error, const QString& description);
    static AuthError mapTransportError(const std::exception_ptr& error);
    static std::optional<QString> extractServerErrorMessage(const std::optional<QByteArray>& body);
    static std::optional<ReloginSignal> parseReloginSignal(const std::optional<QByteArray>& body);

    // The path resolved against the base (RFC 3986); invalid when no URL results.
    QUrl resolve(const QString& path) const;
    static QUrl resolve(const QUrl& base, const QString& path);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace velmor
