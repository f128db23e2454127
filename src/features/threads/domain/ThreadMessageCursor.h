#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace velmor {

// The position from which older messages of a thread are paged: the page before it holds the
// messages created earlier, or at the same instant with an ID that sorts lower. The ID separates
// messages with the same creation time.
struct ThreadMessageCursor {
    QDateTime createdAt;
    QString messageID;

    // {"createdAt": "2024-05-01T12:34:56.789Z", "messageID": "…"}; both keys required, the
    // time with its zone. Throws DecodingError.
    static ThreadMessageCursor fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // Member-wise; times compare as instants.
    bool operator==(const ThreadMessageCursor&) const = default;
};

size_t qHash(const ThreadMessageCursor& cursor, size_t seed = 0);

} // namespace velmor
