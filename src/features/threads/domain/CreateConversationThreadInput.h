#pragma once

#include "features/threads/domain/ConversationThreadKind.h"

#include <QString>

#include <optional>

namespace velmor {

// What a new thread is created with. The provider must not be blank, and a thread of kind
// `project` needs a project ID.
struct CreateConversationThreadInput {
    QString llmProvider;
    std::optional<QString> modelID;
    std::optional<QString> name;
    ConversationThreadKind kind = ConversationThreadKind::message;
    std::optional<QString> projectID;
    bool isRealtimeActive = false;

    bool operator==(const CreateConversationThreadInput&) const = default;
};

} // namespace velmor
