#pragma once

#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ConversationThreadKind.h"
#include "features/threads/domain/ConversationThreadUploadFile.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// A user message sent together with uploaded files (image or file interpretation).
struct UploadConversationThreadMessageInput {
    std::optional<ConversationThreadID> threadID; // none: the upload starts a thread
    std::optional<QString> modelID;
    std::optional<QString> userMessage;
    std::optional<QString> userWrapper;
    std::optional<ConversationThreadKind> threadKind;
    std::optional<QString> projectID;
    QList<ConversationThreadUploadFile> files; // in order; must not be empty

    bool operator==(const UploadConversationThreadMessageInput&) const = default;
};

} // namespace velmor
