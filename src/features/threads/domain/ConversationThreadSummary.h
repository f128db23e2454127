#pragma once

#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ConversationThreadKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// A thread's entry in the catalogue; identified by `id`. Same fields, in the same order, as
// `ConversationThreadDetails`.
struct ConversationThreadSummary {
    ConversationThreadID id;
    QString ownerUserID;
    QString name;
    ConversationThreadKind kind = ConversationThreadKind::message;
    std::optional<QString> projectID;
    QString llmProvider;
    std::optional<QString> modelID;
    bool isVisible = true;
    bool isRealtimeActive = false;
    std::optional<QString> status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // The catalogue entry of a full record, field by field.
    static ConversationThreadSummary fromDetails(const ConversationThreadDetails& details)
    {
        return ConversationThreadSummary{details.id,          details.ownerUserID, details.name,
                                         details.kind,        details.projectID,   details.llmProvider,
                                         details.modelID,     details.isVisible,   details.isRealtimeActive,
                                         details.status,      details.createdAt,   details.updatedAt};
    }

    // Member-wise; times compare as instants.
    bool operator==(const ConversationThreadSummary&) const = default;
};

} // namespace velmor
