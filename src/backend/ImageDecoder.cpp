#include "backend/ImageDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

#include <memory>

namespace velmor {

namespace {

// Vector and document formats render with their own engines; images from outside are raster only.
bool isAcceptedFormat(const QByteArray& format)
{
    static const QSet<QByteArray> accepted{"png", "jpeg", "jpg", "gif", "webp", "bmp", "tiff", "tif",
                                           "heic", "heif", "avif", "ico"};
    return accepted.contains(format.toLower());
}

bool withinLimits(const QSize& size, const ImageDecoder::Limits& limits)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (size.width() > limits.maxSide || size.height() > limits.maxSide)
        return false;
    return qint64(size.width()) * qint64(size.height()) <= limits.maxPixels;
}

std::optional<QImage> decodeFrom(QIODevice* device, const ImageDecoder::Limits& limits)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead() || !isAcceptedFormat(reader.format()))
        return std::nullopt;
    // Formats that can tell their size are checked before any pixel memory is taken.
    const QSize announced = reader.size();
    if (announced.isValid() && !withinLimits(announced, limits))
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull() || !withinLimits(image.size(), limits))
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> ImageDecoder::decode(const QByteArray& data, const Limits& limits)
{
    if (data.isEmpty() || data.size() > limits.maxBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeFrom(&buffer, limits);
}

std::optional<QImage> ImageDecoder::decodeFile(const QString& path, const Limits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() <= 0 || file.size() > limits.maxBytes)
        return std::nullopt;
    return decode(file.readAll(), limits);
}

QFuture<std::optional<QImage>> ImageDecoder::decodeInBackground(QByteArray data, Limits limits)
{
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    QFuture<std::optional<QImage>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, data = std::move(data), limits] {
        promise->addResult(decode(data, limits));
        promise->finish();
    });
    return future;
}

} // namespace velmor
