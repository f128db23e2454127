#pragma once

// Placing one message into a thread's message list: replace the message of the same key, or
// add it, and keep the list in creation order.

#include "features/messages/domain/Message.h"
#include "features/threads/domain/Thread.h"

#include <QList>
#include <QString>

namespace velmor {

// The message's key in a thread: `messageID` when present, else `id`.
QString messageKey(const Message& message);
// Whether `a` comes before `b`: earlier `createdAt` (none counts as the distant past), then the
// smaller key.
bool messageSortOrder(const Message& a, const Message& b);
// Replaces the first message with the same key (exact comparison) or appends; then sorts.
void upsertMessage(const Message& message, QList<Message>& messages);
// A copy of `thread` with the message merged, `threadID` set and `messageID` set to its key.
Thread mergingMessage(const Thread& thread, const Message& message, const QString& threadID);

} // namespace velmor
