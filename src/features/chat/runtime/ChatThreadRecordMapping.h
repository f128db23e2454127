#pragma once

// Conversions between the thread module's records and the chat's values, used when the chat
// loads a thread, stores or finds a message, shows a share link and lists a thread's tasks. Pure functions, any thread.

#include "features/messages/domain/Message.h"
#include "features/tasks/domain/JobTask.h"
#include "features/threads/data/ShareLink.h"
#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ConversationThreadShareLink.h"
#include "features/threads/domain/ConversationThreadTask.h"
#include "features/threads/domain/Thread.h"

#include <QList>
#include <QString>

namespace velmor {

// A chat thread from its record and messages; the first message that fails to convert fails it.
Thread makeThread(const ConversationThreadDetails& details, const QList<ConversationThreadMessage>& messages);
// Every message in order; the first failure fails the list.
QList<Message> makeMessages(const QList<ConversationThreadMessage>& messages);
// A stored message as the chat's message (`id` and `messageID` both the record's ID). Throws
// what the metadata and content conversions throw.
Message makeChatMessage(const ConversationThreadMessage& record);
// A chat message as a stored record. The message ID is `messageID`, else `id`; the thread is the
// message's own, else `fallbackThreadID`; both trimmed (ThreadMappingError::missingField
// "messageID" / "threadID" when blank). The creation time is `createdAt`, else the timestamp
// text with a zone (ThreadMappingError::invalidDate "message.createdAt" otherwise).
ConversationThreadMessage makeThreadMessage(const Message& message, const QString& fallbackThreadID);
// The share link as the chat shows it: the expiry as text with milliseconds in UTC.
ShareLink makeShareLink(const ConversationThreadShareLink& link);
// A thread's stored tasks as the task list shows them, in order. A summary that does not decode
// (as an object, or as a JSON string holding one) is left out; the task itself is kept.
QList<JobTask> makeJobTasks(const QList<ConversationThreadTask>& tasks);

} // namespace velmor
