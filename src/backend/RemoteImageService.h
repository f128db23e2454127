#pragma once

#include "backend/ImageDecoder.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmor {

// Downloads and decodes one image.
class RemoteImageServiceProtocol {
public:
    virtual ~RemoteImageServiceProtocol() = default;
    // The decoded image; throws ImageError ("Invalid URL", "Failed to decode image data", a
    // transport failure).
    virtual QCoro::Task<QImage> fetchImage(QString urlText) = 0;
};

// Fetches images from http and https URLs only, with a cap on the bytes it accepts and on the
// decoded size; decoding runs on a worker thread. Lives on the thread of its network manager
// and must outlive the fetches it runs.
class RemoteImageService : public RemoteImageServiceProtocol {
public:
    struct Options {
        qint64 maxBytes = 25 * 1024 * 1024;
        int transferTimeoutMs = 60'000;
        ImageDecoder::Limits decodeLimits = ImageDecoder::defaultLimits();
    };

    // Without a manager the service makes its own.
    explicit RemoteImageService(QNetworkAccessManager* network = nullptr);
    RemoteImageService(QNetworkAccessManager* network, Options options);
    ~RemoteImageService() override;

    QCoro::Task<QImage> fetchImage(QString urlText) override;

    // The URL when the text forms an absolute http or https URL with a host; nothing otherwise.
    static std::optional<QUrl> fetchableURL(const QString& text);
    // The URL as it may appear in a log or message: no user info, no query, no fragment
    // (presigned URLs carry their credentials in the query).
    static QString redactedURLText(const QString& text);

private:
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
    Options m_options;
};

} // namespace velmor
