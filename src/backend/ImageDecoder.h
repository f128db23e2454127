#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>

#include <optional>

namespace velmor {

// Decodes image data from outside under fixed limits: raster formats only, a bounded number of
// bytes and a bounded decoded size, so that a hostile file cannot exhaust memory.
class ImageDecoder {
public:
    struct Limits {
        qint64 maxBytes = 32 * 1024 * 1024;
        int maxSide = 16384;
        qint64 maxPixels = 40'000'000;
    };

    static Limits defaultLimits() { return {}; }

    // The image, or nothing when the data is no image of an accepted format or exceeds a limit.
    static std::optional<QImage> decode(const QByteArray& data, const Limits& limits = defaultLimits());
    // Reads and decodes a file, refusing files larger than the byte limit before reading them.
    static std::optional<QImage> decodeFile(const QString& path, const Limits& limits = defaultLimits());
    // decode() on a worker thread of the global pool; await the future on the caller's thread.
    static QFuture<std::optional<QImage>> decodeInBackground(QByteArray data, Limits limits = defaultLimits());
};

} // namespace velmor
