#include "features/chat/runtime/ThreadMessageMerging.h"

#include <algorithm>

namespace velmor {

QString messageKey(const Message& message)
{
    return message.messageID.value_or(message.id);
}

bool messageSortOrder(const Message& a, const Message& b)
{
    const bool aDated = a.createdAt && a.createdAt->isValid();
    const bool bDated = b.createdAt && b.createdAt->isValid();
    if (aDated != bDated)
        return !aDated; // an undated message belongs to the distant past
    if (aDated && *a.createdAt != *b.createdAt)
        return *a.createdAt < *b.createdAt;
    return messageKey(a) < messageKey(b);
}

void upsertMessage(const Message& message, QList<Message>& messages)
{
    const QString key = messageKey(message);
    const auto found =
        std::find_if(messages.begin(), messages.end(), [&](const Message& m) { return messageKey(m) == key; });
    if (found != messages.end())
        *found = message;
    else
        messages.append(message);
    std::stable_sort(messages.begin(), messages.end(), messageSortOrder);
}

Thread mergingMessage(const Thread& thread, const Message& message, const QString& threadID)
{
    Thread copy = thread;
    QList<Message> messages = thread.messages.value_or(QList<Message>());
    upsertMessage(message, messages);
    copy.threadID = threadID;
    copy.messages = std::move(messages);
    copy.messageID = messageKey(message);
    return copy;
}

} // namespace velmor
