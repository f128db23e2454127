#pragma once

// The service's thread records as the thread module's domain records. Every mapping is pure:
// it returns the complete value or throws one error naming the offending field by its wire path
// (ThreadMappingError for summaries, details, messages and content; ThreadSupplementalMappingError
// for tasks, message user states, share links and favourites pages). Fields are examined in wire
// order and the first failing one ends the mapping.
//
// Shared rules: identifiers are trimmed and a blank one fails (`missingField`); optional texts
// are trimmed and become absent when blank; timestamps go through parseServerDate without
// assuming UTC, so one without a zone fails (`invalidDate` with the trimmed text); web addresses
// must be http or https with a host.

#include "features/messages/data/MessageResponse.h"
#include "features/threads/data/ThreadResponseDTOs.h"
#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ConversationThreadID.h"
#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ConversationThreadMessageUserState.h"
#include "features/threads/domain/ConversationThreadShareLink.h"
#include "features/threads/domain/ConversationThreadSummary.h"
#include "features/threads/domain/ConversationThreadTask.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// A catalogue entry. The owner falls back to `fallbackUserID` when the service names none; an
// absent kind is `message`, a kind outside the four raw values `unknown`.
ConversationThreadSummary mapThreadSummary(const ConversationThreadSummaryResponseDTO& response,
                                           const QString& fallbackUserID);
// A full record by the same rules; its messages are mapped by mapThreadMessages.
ConversationThreadDetails mapThreadDetails(const ConversationThreadResponseDTO& response,
                                           const QString& fallbackUserID);

// One message; its thread is its own "thread_id" (trimmed) or `threadID`. Checks "message_id",
// "timestamp", "sender", the content, "metadata", "favorite_at", "read_at", "state_updated_at" in
// this order. Wire parts that give no chat part are dropped.
ConversationThreadMessage mapThreadMessage(const MessageResponse& response, const ConversationThreadID& threadID);
// Every message in order (the first failure ends the list), then sorted by creation time and, at
// equal times, by ID.
QList<ConversationThreadMessage> mapThreadMessages(const QList<MessageResponse>& responses,
                                                   const ConversationThreadID& threadID);

// The tasks of `threadID`; an answer naming another thread fails with responseIdentityMismatch
// ("thread_id"). No task list gives an empty list.
QList<ConversationThreadTask> mapThreadTasks(const ConversationThreadTasksResponseDTO& response,
                                             const ConversationThreadID& threadID);
ConversationThreadTask mapThreadTask(const ConversationThreadTaskResponseDTO& response);

ConversationThreadMessageUserState mapMessageUserState(const ConversationThreadMessageUserStateResponseDTO& response);
ConversationThreadShareLink mapShareLink(const ConversationThreadShareLinkResponseDTO& response);

// A page of favourite messages, in the service's order.
struct MappedFavoriteMessagesPage {
    QList<ConversationThreadMessage> messages;
    qint64 limit = 0;
    std::optional<QString> nextCursor; // trimmed, absent when blank
    bool hasMore = false;
};

// Each message's thread is its own "thread_id" or else `threadFilter`; with neither it fails
// (missingField "message.thread_id"), and with a filter a message of another thread fails
// (responseIdentityMismatch "message.thread_id").
MappedFavoriteMessagesPage mapFavoriteMessagesPage(const ConversationThreadFavoriteMessagesResponseDTO& response,
                                                   const std::optional<ConversationThreadID>& threadFilter);

} // namespace velmor
