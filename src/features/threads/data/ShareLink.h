#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// A thread's share link as the chat shows it and as the share-link cache keeps it: every field is
// text, the expiry as the caller wrote it.
struct ShareLink {
    QString shareID;
    QString shareToken;
    std::optional<QString> expiresAt;
    std::optional<QString> shareURL;

    // {"shareID", "shareToken", "expiresAt", "shareURL"}; the last two only when present.
    QJsonObject toJson() const;
    // Requires "shareID" and "shareToken" as strings; "expiresAt" and "shareURL" are taken when
    // present (null counts as absent); other keys are ignored. Throws DecodingError.
    static ShareLink fromJson(const QJsonObject& json);

    bool operator==(const ShareLink&) const = default;
};

} // namespace velmor
