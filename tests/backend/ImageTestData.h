#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace velmor::test {

inline QImage makeTestImage(int width = 8, int height = 6, QColor color = QColor(200, 40, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QByteArray encodeImage(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace velmor::test
