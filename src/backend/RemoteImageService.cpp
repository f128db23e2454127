#include "backend/RemoteImageService.h"

#include "backend/ImageError.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace velmor {

RemoteImageService::RemoteImageService(QNetworkAccessManager* network) : RemoteImageService(network, Options{}) {}

RemoteImageService::RemoteImageService(QNetworkAccessManager* network, Options options)
    : m_network(network), m_options(options)
{
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
}

RemoteImageService::~RemoteImageService() = default;

std::optional<QUrl> RemoteImageService::fetchableURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QString RemoteImageService::redactedURLText(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid() || url.isRelative()) {
        // Not a URL we can take apart: cut at the first query or fragment mark.
        const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        return cut < 0 ? text : text.left(cut);
    }
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

namespace {

// The transfer's own description names the full URL; keep the credentials in it out.
QString describeTransportFailure(const QNetworkReply& reply, const QUrl& url, bool timedOut)
{
    if (timedOut)
        return QStringLiteral("The request timed out.");
    QString description = reply.errorString();
    const QString redacted = url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    for (const QString& form : {url.toString(), QString::fromUtf8(url.toEncoded()), url.toDisplayString()})
        if (!form.isEmpty())
            description.replace(form, redacted);
    if (url.hasQuery())
        description.replace(url.query(QUrl::FullyEncoded), QStringLiteral("…"));
    return description;
}

} // namespace

QCoro::Task<QImage> RemoteImageService::fetchImage(QString urlText)
{
    const auto url = fetchableURL(urlText);
    if (!url)
        throw ImageError::invalidURL();

    QNetworkRequest request(*url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_options.transferTimeoutMs);
    const qint64 maxBytes = m_options.maxBytes;
    const ImageDecoder::Limits limits = m_options.decodeLimits;

    QPointer<QNetworkReply> reply = m_network->get(request);
    bool tooLarge = false;
    bool timedOut = false;
    // An announced or received size beyond the cap ends the transfer before it fills memory.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&tooLarge, reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&tooLarge, reply, maxBytes] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [&timedOut, &tooLarge](QNetworkReply::NetworkError error) {
        if (error == QNetworkReply::OperationCanceledError && !tooLarge)
            timedOut = true;
    });

    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished();
    if (!reply)
        throw ImageError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("The request was cancelled."));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    QObject::disconnect(reply, nullptr, reply, nullptr);

    if (tooLarge)
        throw ImageError::downloadTooLarge();
    // An answer of the server, whatever its status, is judged by its body: an error page is no
    // image. A failure to get a whole answer (connection, proxy, time-out) is a transport failure.
    const auto error = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const bool connectionFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (error != QNetworkReply::NoError && (!answered || connectionFailed))
        throw ImageError::transport(int(reply->error()), describeTransportFailure(*reply, *url, timedOut));

    QByteArray data = reply->readAll();
    if (data.size() > maxBytes)
        throw ImageError::downloadTooLarge();
    owner.reset();

    auto image = co_await ImageDecoder::decodeInBackground(std::move(data), limits);
    if (!image)
        throw ImageError::undecodableData();
    co_return *image;
}

} // namespace velmor
