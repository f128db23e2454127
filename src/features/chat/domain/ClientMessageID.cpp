#include "features/chat/domain/ClientMessageID.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmor {

QString makeClientMessageID()
{
    return makeClientMessageID(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

QString makeClientMessageID(double secondsSince1970)
{
    double clamped = std::trunc(secondsSince1970);
    if (!(clamped >= 0)) // negative or NaN
        clamped = 0;
    if (clamped > double(std::numeric_limits<quint32>::max()))
        clamped = double(std::numeric_limits<quint32>::max());
    const auto seconds = quint32(clamped);

    std::array<unsigned char, 12> bytes{};
    bytes[0] = uchar(seconds >> 24);
    bytes[1] = uchar(seconds >> 16);
    bytes[2] = uchar(seconds >> 8);
    bytes[3] = uchar(seconds);
    // The system generator draws from the operating system's entropy source and cannot fail
    // silently into a buffer of zeros.
    quint32 random[2];
    QRandomGenerator::system()->fillRange(random);
    for (int i = 0; i < 8; ++i)
        bytes[4 + i] = uchar(random[i / 4] >> (8 * (i % 4)));

    static const char digits[] = "0123456789abcdef";
    QString text(24, Qt::Uninitialized);
    for (int i = 0; i < 12; ++i) {
        text[2 * i] = QLatin1Char(digits[bytes[i] >> 4]);
        text[2 * i + 1] = QLatin1Char(digits[bytes[i] & 0xF]);
    }
    return text;
}

} // namespace velmor
