#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// One agent task of a thread as the service lists it.
struct ConversationThreadTask {
    std::optional<QString> taskID;
    std::optional<QString> status;
    std::optional<QString> taskName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> completedAt;
    std::optional<QByteArray> summaryPayload; // the service's summary re-encoded as JSON text

    bool operator==(const ConversationThreadTask&) const = default;
};

} // namespace velmor
