#include "GeneratedImage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

#include <cmath>

namespace velmor::devservice {

QByteArray generatedImagePng(const QString& prompt, int size)
{
    const QByteArray digest = QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha256);
    const auto byte = [&](int i) { return int(quint8(digest.at(i))); };
    const QColor from(byte(0), byte(1), byte(2));
    const QColor to(byte(3), byte(4), byte(5));
    const int rings = 3 + byte(6) % 6;

    QImage image(size, size, QImage::Format_RGB32);
    const double centre = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // A diagonal blend with rings around the centre.
            const double t = double(x + y) / (2.0 * (size - 1));
            const double ring = 0.5 + 0.5 * std::cos(std::hypot(x - centre, y - centre) / size * rings * 6.2832);
            const double shade = 0.75 + 0.25 * ring;
            line[x] = qRgb(int((from.red() * (1 - t) + to.red() * t) * shade),
                           int((from.green() * (1 - t) + to.green() * t) * shade),
                           int((from.blue() * (1 - t) + to.blue() * t) * shade));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace velmor::devservice
