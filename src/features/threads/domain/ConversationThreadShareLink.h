#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

// The public share link of a thread. The mapping gives one only with a non-blank ID and token
// and with an http or https address.
struct ConversationThreadShareLink {
    QString shareID;
    QString shareToken;
    std::optional<QDateTime> expiresAt;
    std::optional<QUrl> shareURL;

    bool operator==(const ConversationThreadShareLink&) const = default;
};

} // namespace velmor
