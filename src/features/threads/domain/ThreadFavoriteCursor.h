#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

namespace velmor {

// The service's opaque continuation token of the favourite-messages list. In JSON it is the
// string itself.
struct ThreadFavoriteCursor {
    QString rawValue;

    ThreadFavoriteCursor() = default;
    explicit ThreadFavoriteCursor(QString raw) : rawValue(std::move(raw)) {}

    // Throws DecodingError unless the value is a string.
    static ThreadFavoriteCursor fromJson(const QJsonValue& json);
    QJsonValue toJson() const { return rawValue; }

    bool operator==(const ThreadFavoriteCursor&) const = default;
};

inline size_t qHash(const ThreadFavoriteCursor& cursor, size_t seed = 0)
{
    return qHash(cursor.rawValue, seed);
}

} // namespace velmor
