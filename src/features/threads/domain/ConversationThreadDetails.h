#pragma once

#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ConversationThreadKind.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// A thread's full record. Same fields, in the same order, as `ConversationThreadSummary`.
struct ConversationThreadDetails {
    ConversationThreadID id;           // "thread_id"
    QString ownerUserID;               // "user_id"
    QString name;                      // "name"; empty when the service sent none
    ConversationThreadKind kind = ConversationThreadKind::message; // "type"
    std::optional<QString> projectID;  // "project_id"
    QString llmProvider;               // "llm_provider"
    std::optional<QString> modelID;    // "model"
    bool isVisible = true;             // "is_visible"
    bool isRealtimeActive = false;     // "realtime_active"
    std::optional<QString> status;     // "status"
    std::optional<QDateTime> createdAt; // "created_at"
    std::optional<QDateTime> updatedAt; // "updated_at"

    // Member-wise; times compare as instants.
    bool operator==(const ConversationThreadDetails&) const = default;
};

} // namespace velmor
