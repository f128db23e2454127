#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

namespace velmor {

// The service's opaque continuation token for the next catalogue page, held unchanged. In JSON
// it is the string itself.
struct ThreadCatalogCursor {
    QString rawValue;

    ThreadCatalogCursor() = default;
    explicit ThreadCatalogCursor(QString raw) : rawValue(std::move(raw)) {}

    // Throws DecodingError unless the value is a string.
    static ThreadCatalogCursor fromJson(const QJsonValue& json);
    QJsonValue toJson() const { return rawValue; }

    bool operator==(const ThreadCatalogCursor&) const = default;
};

inline size_t qHash(const ThreadCatalogCursor& cursor, size_t seed = 0)
{
    return qHash(cursor.rawValue, seed);
}

} // namespace velmor
