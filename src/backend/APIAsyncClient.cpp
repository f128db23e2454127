#include "backend/APIAsyncClient.h"

#include "backend/DownloadSink.h"
#include "backend/SessionManager.h"
#include "backend/UserAccountError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace velmor {

using namespace std::chrono_literals;

struct APIAsyncClient::Core {
    QUrl baseURL;
    QPointer<SessionManager> sessionManager;
    QNetworkAccessManager manager;
    TransferTimeouts timeouts;
};

namespace {

using Core = APIAsyncClient::Core;

constexpr qint64 kErrorBodyLimit = 65'536;
constexpr auto kRequestInterval = 180s;
constexpr auto kDownloadInterval = 300s;

// An answer together with whether its request carried the bearer token.
struct Answer {
    APIResult result;
    bool carriedAuthorization = false;
};

bool isHTTPURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// The body decoded as UTF-8, or nothing when the bytes are not valid UTF-8 (a cut-off
// multi-byte character at the end included).
std::optional<QString> bodyAsText(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QJsonObject> jsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

[[noreturn]] void invalidate(const std::shared_ptr<Core>& core, const QString& code, const QString& message)
{
    if (SessionManager* sessionManager = core->sessionManager)
        sessionManager->invalidateSession(code, message);
    throw UserAccountError::authenticationInvalidated({code, message, true});
}

QCoro::Task<Answer> perform(std::shared_ptr<Core> core, QString path, QString method, std::optional<HeaderMap> headers,
                            std::optional<QByteArray> body, platform::CancellationToken cancel)
{
    const QUrl url = APIAsyncClient::resolve(core->baseURL, path);
    if (!url.isValid() || !isHTTPURL(url))
        throw AuthError::unknown();

    NetworkTransfer transfer(&core->manager,
                             OutgoingRequest{url, method.toUtf8(), headers.value_or(HeaderMap()), std::move(body),
                                             kRequestInterval},
                             core->baseURL, core->timeouts, std::move(cancel));
    try {
        co_await transfer.open();
        QByteArray data = co_await transfer.readBody();
        co_return Answer{APIResult{std::move(data), transfer.response()}, transfer.carriedAuthorization()};
    } catch (const AuthError&) {
        throw;
    } catch (...) {
        throw APIAsyncClient::mapTransportError(std::current_exception());
    }
}

QCoro::Task<QString> handleUnauthorizedImpl(std::shared_ptr<Core> core, std::optional<QByteArray> body, int attempt)
{
    if (const auto signal = APIAsyncClient::parseReloginSignal(body))
        invalidate(core, signal->code, signal->message);
    if (attempt != 0)
        invalidate(core, QStringLiteral("TOKEN_INVALID"), defaultInvalidationMessage());

    SessionManager* sessionManager = core->sessionManager;
    if (!sessionManager)
        throw UserAccountError::tokenMissing();
    const AuthenticatedSession session = co_await sessionManager->refreshAccessToken();
    co_return session.accessToken;
}

QCoro::Task<APIResult> sendAuthorizedImpl(std::shared_ptr<Core> core, QString path, QString method,
                                          std::optional<HeaderMap> headers, std::optional<QByteArray> body,
                                          std::optional<QString> accessToken, int attempt,
                                          platform::CancellationToken cancel)
{
    QString token;
    if (accessToken) {
        token = *accessToken;
    } else {
        SessionManager* sessionManager = core->sessionManager;
        if (!sessionManager)
            throw UserAccountError::tokenMissing();
        token = co_await sessionManager->validAccessToken();
    }

    Answer answer = co_await perform(core, path, method, APIAsyncClient::applyBearerToken(headers, token), body, cancel);
    const int status = answer.result.response.statusCode;

    // Only a 401 from the server that saw the token speaks about the session.
    if (status == 401 && answer.carriedAuthorization) {
        const QString fresh = co_await handleUnauthorizedImpl(core, std::move(answer.result.body), attempt);
        co_return co_await sendAuthorizedImpl(core, std::move(path), std::move(method), std::move(headers),
                                              std::move(body), fresh, attempt + 1, std::move(cancel));
    }
    if (status >= 200 && status <= 299)
        co_return std::move(answer.result);
    throw APIAsyncClient::mapHTTPStatus(status, answer.result.body);
}

QCoro::Task<FileTransferResult> downloadImpl(std::shared_ptr<Core> core, QString path, QString method,
                                             std::optional<HeaderMap> headers, std::optional<QByteArray> body,
                                             QString destination, QString accessToken, bool collectsData,
                                             qint64 maxCollectedBytes, qint64 chunkSize, int attempt,
                                             platform::CancellationToken cancel)
{
    const HeaderMap authorized = APIAsyncClient::applyBearerToken(headers, accessToken);
    const QUrl url = APIAsyncClient::resolve(core->baseURL, path);
    if (!url.isValid() || !isHTTPURL(url))
        throw AuthError::unknown();

    NetworkTransfer transfer(&core->manager, OutgoingRequest{url, method.toUtf8(), authorized, body, kDownloadInterval},
                             core->baseURL, core->timeouts, cancel);
    // Back-pressure: QtNetwork never holds much more than one chunk ahead of the file.
    transfer.setReadBufferSize(std::max<qint64>(chunkSize, kErrorBodyLimit));

    int status = 0;
    std::optional<QByteArray> errorBody;
    try {
        co_await transfer.open();
        status = transfer.response().statusCode;
        if (status < 200 || status > 299)
            errorBody = co_await transfer.readBody(kErrorBodyLimit);
    } catch (const AuthError&) {
        throw;
    } catch (...) {
        throw APIAsyncClient::mapTransportError(std::current_exception());
    }

    if (status == 401 && transfer.carriedAuthorization()) {
        const QString fresh = co_await handleUnauthorizedImpl(core, errorBody, attempt);
        co_return co_await downloadImpl(core, std::move(path), std::move(method), std::move(headers), std::move(body),
                                        std::move(destination), fresh, collectsData, maxCollectedBytes, chunkSize,
                                        attempt + 1, std::move(cancel));
    }
    if (errorBody)
        throw APIAsyncClient::mapHTTPStatus(status, errorBody);

    APIAsyncClient::prepareDownloadDestination(destination);
    QFile file(destination);
    // Truncate: an older, longer file must not keep its tail behind the new body.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw FileTransferError(FileTransferError::Kind::openFile, destination, file.errorString());

    DownloadSink sink(&file, chunkSize, collectsData, maxCollectedBytes);
    const qint64 readSize = std::max<qint64>(chunkSize, 1);
    std::exception_ptr failure;
    for (;;) {
        if (cancel.isCancelled()) {
            failure = std::make_exception_ptr(CancelledError());
            break;
        }
        QByteArray piece;
        try {
            piece = co_await transfer.read(readSize);
        } catch (...) {
            failure = cancel.isCancelled() ? std::make_exception_ptr(CancelledError())
                                           : std::make_exception_ptr(APIAsyncClient::mapTransportError(std::current_exception()));
            break;
        }
        const bool written = piece.isEmpty() ? sink.finish() : sink.append(piece);
        if (!written) {
            failure = std::make_exception_ptr(
                FileTransferError(FileTransferError::Kind::writeFile, destination, sink.errorString()));
            break;
        }
        if (piece.isEmpty())
            break;
    }

    file.close();
    if (failure) {
        // A partial body is never left behind as if it were the file.
        QFile::remove(destination);
        std::rethrow_exception(failure);
    }
    co_return FileTransferResult{QUrl::fromLocalFile(QFileInfo(destination).absoluteFilePath()), sink.byteCount(),
                                 sink.collected(), transfer.response()};
}

} // namespace

APIAsyncClient::APIAsyncClient(QUrl baseURL, QPointer<SessionManager> sessionManager)
    : m_core(std::make_shared<Core>())
{
    m_core->baseURL = std::move(baseURL);
    m_core->sessionManager = std::move(sessionManager);
    m_core->manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

APIAsyncClient::~APIAsyncClient() = default;

const QUrl& APIAsyncClient::baseURL() const
{
    return m_core->baseURL;
}

SessionManager* APIAsyncClient::sessionManager() const
{
    return m_core->sessionManager;
}

void APIAsyncClient::setTimeouts(TransferTimeouts timeouts)
{
    m_core->timeouts = timeouts;
}

TransferTimeouts APIAsyncClient::timeouts() const
{
    return m_core->timeouts;
}

QCoro::Task<APIResult> APIAsyncClient::sendRequest(QString path, QString method, std::optional<HeaderMap> headers,
                                                   std::optional<QByteArray> body, platform::CancellationToken cancel)
{
    Answer answer = co_await perform(m_core, std::move(path), std::move(method), std::move(headers), std::move(body),
                                     std::move(cancel));
    co_return std::move(answer.result);
}

QCoro::Task<APIResult> APIAsyncClient::sendAuthorized(QString path, QString method, std::optional<HeaderMap> headers,
                                                      std::optional<QByteArray> body, std::optional<QString> accessToken,
                                                      int attempt, platform::CancellationToken cancel)
{
    return sendAuthorizedImpl(m_core, std::move(path), std::move(method), std::move(headers), std::move(body),
                              std::move(accessToken), attempt, std::move(cancel));
}

HeaderMap APIAsyncClient::applyBearerToken(std::optional<HeaderMap> headers, const QString& accessToken)
{
    HeaderMap result = headers.value_or(HeaderMap());
    // Header names are case-insensitive on the wire: a caller's "authorization" must not outlive ours.
    for (auto it = result.begin(); it != result.end();) {
        if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0)
            it = result.erase(it);
        else
            ++it;
    }
    result.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken);
    return result;
}

QCoro::Task<QString> APIAsyncClient::handleUnauthorized(std::optional<QByteArray> body, int attempt)
{
    return handleUnauthorizedImpl(m_core, std::move(body), attempt);
}

QCoro::Task<QByteArray> APIAsyncClient::uploadMultipart(QString path, MultipartFormData form,
                                                        platform::CancellationToken cancel)
{
    const HeaderMap headers{{QStringLiteral("Content-Type"), form.contentType()}};
    APIResult result = co_await sendAuthorizedImpl(m_core, std::move(path), QStringLiteral("POST"), headers,
                                                   form.build(), std::nullopt, 0, std::move(cancel));
    co_return std::move(result.body);
}

QCoro::Task<FileTransferResult> APIAsyncClient::downloadFile(QString path, QString method,
                                                             std::optional<HeaderMap> headers,
                                                             std::optional<QByteArray> body, QString destination,
                                                             QString accessToken, bool collectsData,
                                                             qint64 maxCollectedBytes, qint64 chunkSize, int attempt,
                                                             platform::CancellationToken cancel)
{
    return downloadImpl(m_core, std::move(path), std::move(method), std::move(headers), std::move(body),
                        std::move(destination), std::move(accessToken), collectsData, maxCollectedBytes, chunkSize,
                        attempt, std::move(cancel));
}

void APIAsyncClient::prepareDownloadDestination(const QString& destination)
{
    const std::filesystem::path path = QFileInfo(destination).absoluteFilePath().toStdU16String();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        throw FileTransferError(FileTransferError::Kind::createFolder, destination,
                                QString::fromLocal8Bit(error.message()));
    if (!QFileInfo::exists(destination)) {
        QFile file(destination);
        // Whether this succeeds shows when the file is opened for the body.
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
}

AuthError APIAsyncClient::mapHTTPStatus(int statusCode, const std::optional<QByteArray>& body)
{
    const QString message = extractServerErrorMessage(body).value_or(httpReasonPhrase(statusCode));
    switch (statusCode) {
    case 400: return AuthError::badRequest(message);
    case 401: return AuthError::invalidCredentials();
    case 403: return AuthError::forbidden(message);
    case 404: return AuthError::notFound(message);
    case 408: return AuthError::connectionTimeout();
    case 409: return AuthError::conflict(message);
    case 410: return AuthError::gone(message);
    case 422: return AuthError::badRequest(message);
    case 429: return AuthError::tooManyRequests();
    default: break;
    }
    if (statusCode >= 500 && statusCode <= 599)
        return AuthError::serverError(message);
    return AuthError::other(message);
}

AuthError APIAsyncClient::mapTransportError(QNetworkReply::NetworkError error, const QString& description)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return AuthError::connectionTimeout();
    // The connection went away under the transfer, or there was no network to start one on.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return AuthError::networkUnavailable();
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return AuthError::serverUnreachable();
    case QNetworkReply::OperationCanceledError:
        return AuthError::cancelled();
    default:
        return AuthError::networkError(description);
    }
}

AuthError APIAsyncClient::mapTransportError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return AuthError::cancelled();
    } catch (const TransportError& transport) {
        switch (transport.kind()) {
        case TransportError::Kind::timedOut: return AuthError::connectionTimeout();
        case TransportError::Kind::cancelled: return AuthError::cancelled();
        case TransportError::Kind::network: break;
        }
        return mapTransportError(transport.code(), transport.localizedDescription());
    } catch (const AuthError& authError) {
        return authError;
    } catch (const std::exception& other) {
        return AuthError::networkError(localizedDescription(other));
    } catch (...) {
        return AuthError::networkError(QString());
    }
}

std::optional<QString> APIAsyncClient::extractServerErrorMessage(const std::optional<QByteArray>& body)
{
    if (!body)
        return std::nullopt;
    if (body->isEmpty())
        return QString();
    const auto object = jsonObject(*body);
    if (!object || !object->contains(QLatin1String("detail")))
        return bodyAsText(*body);

    const QJsonValue detail = object->value(QLatin1String("detail"));
    if (detail.isString())
        return detail.toString();
    if (detail.isObject()) {
        const QJsonObject inner = detail.toObject();
        const QJsonValue message = inner.value(QLatin1String("message"));
        if (message.isString())
            return message.toString();
        if (inner.contains(QLatin1String("code"))) {
            const QJsonValue code = inner.value(QLatin1String("code"));
            if (code.isString())
                return code.toString();
        }
        return std::nullopt;
    }
    return bodyAsText(*body);
}

std::optional<ReloginSignal> APIAsyncClient::parseReloginSignal(const std::optional<QByteArray>& body)
{
    if (!body)
        return std::nullopt;
    const auto object = jsonObject(*body);
    if (!object)
        return std::nullopt;
    const QJsonValue detail = object->value(QLatin1String("detail"));
    if (!detail.isObject())
        return std::nullopt;
    const QJsonObject inner = detail.toObject();
    // Only the JSON value true asks for a new login; 1, "true" and the like do not.
    const QJsonValue relogin = inner.value(QLatin1String("relogin"));
    if (!relogin.isBool() || !relogin.toBool())
        return std::nullopt;

    const QJsonValue code = inner.value(QLatin1String("code"));
    const QJsonValue message = inner.value(QLatin1String("message"));
    return ReloginSignal{code.isString() ? code.toString() : QStringLiteral("TOKEN_INVALID"),
                         message.isString() ? message.toString() : defaultInvalidationMessage(), true};
}

QUrl APIAsyncClient::resolve(const QString& path) const
{
    return resolve(m_core->baseURL, path);
}

QUrl APIAsyncClient::resolve(const QUrl& base, const QString& path)
{
    // Tolerant, because area classes pass QUrl::toString() texts, which show spaces and the like
    // decoded; they are encoded again here.
    const QUrl reference(path, QUrl::TolerantMode);
    if (!reference.isValid())
        return QUrl();
    const QUrl url = base.resolved(reference);
    return url.isValid() ? url : QUrl();
}

} // namespace velmor
