#pragma once

#include "backend/AuthError.h"
#include "backend/FileTransferResult.h"
#include "backend/HTTPResponse.h"
#include "backend/MultipartFormData.h"
#include "platform/Cancellation.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmor {

class SessionManager;

using HeaderMap = QMap<QString, QString>;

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
// The network state lives in a shared core that every running request keeps alive, so a
// client may be destroyed while its requests are still under way.
class APIAsyncClient {
public:
    APIAsyncClient(QUrl baseURL, QPointer<SessionManager> sessionManager);
    ~APIAsyncClient();
    APIAsyncClient(const APIAsyncClient&) = delete;
    APIAsyncClient& operator=(const APIAsyncClient&) = delete;

    const QUrl& baseURL() const;
    SessionManager* sessionManager() const;

    // Plain send: no token, no status check.
    QCoro::Task<APIResult> sendRequest(QString path, QString method, std::optional<HeaderMap> headers = {},
                                       std::optional<QByteArray> body = {}, platform::CancellationToken cancel = {});
    // Authorised send: the body and response only for 2xx; AuthError / UserAccountError otherwise.
    QCoro::Task<APIResult> sendAuthorized(QString path, QString method, std::optional<HeaderMap> headers = {},
                                          std::optional<QByteArray> body = {}, std::optional<QString> accessToken = {},
                                          int attempt = 0, platform::CancellationToken cancel = {});
    static HeaderMap applyBearerToken(std::optional<HeaderMap> headers, const QString& accessToken);
    QCoro::Task<QString> handleUnauthorized(std::optional<QByteArray> body, int attempt);

    // Multipart upload with the bearer token; returns the answer's body.
    QCoro::Task<QByteArray> uploadMultipart(QString path, MultipartFormData form);
    // Streams the answer into a file in chunks, optionally keeping a bounded copy in memory.
    QCoro::Task<FileTransferResult> downloadFile(QString path, QString method, std::optional<HeaderMap> headers,
                                                 std::optional<QByteArray> body, QString destination,
                                                 QString accessToken, bool collectsData, qint64 maxCollectedBytes,
                                                 qint64 chunkSize, int attempt = 0,
                                                 platform::CancellationToken cancel = {});
    // Creates the destination's folder and an empty file when none exists.
    static void prepareDownloadDestination(const QString& destination);

    // Failure mapping (pure).
    static AuthError mapHTTPStatus(int statusCode, const std::optional<QByteArray>& body);
    static AuthError mapTransportError(QNetworkReply::NetworkError error, const QString& description);
    static AuthError mapTransportError(const std::exception_ptr& error);
    static std::optional<QString> extractServerErrorMessage(const std::optional<QByteArray>& body);
    static std::optional<ReloginSignal> parseReloginSignal(const std::optional<QByteArray>& body);

    // The path resolved against the base (RFC 3986); invalid when no URL results.
    QUrl resolve(const QString& path) const;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

// The two service endpoints, made once from the build configuration; a text that does not form
// a URL stops the process at first use.
const QUrl& apiBaseURL();
const QUrl& webSocketBaseURL();

} // namespace velmor
