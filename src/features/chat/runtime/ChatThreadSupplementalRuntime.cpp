#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"

#include <QPointer>

#include <unordered_map>

namespace velmor {

namespace {

struct OwnerEntry {
    QPointer<QObject> owner;
    std::shared_ptr<ChatThreadSupplementalRuntime> runtime;
};

std::unordered_map<const QObject*, OwnerEntry>& table()
{
    static std::unordered_map<const QObject*, OwnerEntry> entries;
    return entries;
}

void cancelSlot(std::optional<ChatTaskHandle>& task, std::optional<QUuid>& requestID)
{
    if (task)
        task->cancel();
    task.reset();
    requestID.reset();
}

} // namespace

std::shared_ptr<ChatThreadSupplementalRuntime> ChatThreadSupplementalRuntime::runtime(QObject* owner)
{
    auto& entries = table();
    if (const auto it = entries.find(owner); it != entries.end() && it->second.owner.data() == owner)
        return it->second.runtime;
    if (static_cast<qsizetype>(entries.size()) >= pruneThreshold) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!it->second.owner)
                it = entries.erase(it);
            else
                ++it;
        }
    }
    auto runtime = std::make_shared<ChatThreadSupplementalRuntime>();
    entries[owner] = OwnerEntry{owner, runtime};
    return runtime;
}

void ChatThreadSupplementalRuntime::removeRuntime(QObject* owner)
{
    auto& entries = table();
    const auto it = entries.find(owner);
    if (it == entries.end())
        return;
    it->second.runtime->cancelAll();
    entries.erase(it);
}

qsizetype ChatThreadSupplementalRuntime::tableSize()
{
    return static_cast<qsizetype>(table().size());
}

QString ChatThreadSupplementalRuntime::messageKey(const QString& threadID, const QString& messageID)
{
    return threadID.trimmed() + u'|' + messageID.trimmed();
}

bool ChatThreadSupplementalRuntime::isFavoriteBusy(const QSet<QString>& busyKeys, const Message& message)
{
    if (!message.threadID || message.threadID->trimmed().isEmpty())
        return false;
    if (!message.messageID || message.messageID->trimmed().isEmpty())
        return false;
    return busyKeys.contains(messageKey(*message.threadID, *message.messageID));
}

void ChatThreadSupplementalRuntime::cancelUploadTask()
{
    cancelSlot(uploadTask, uploadRequestID);
}

void ChatThreadSupplementalRuntime::cancelThreadTasksTask()
{
    cancelSlot(threadTasksTask, threadTasksRequestID);
}

void ChatThreadSupplementalRuntime::cancelFavoritePageTask()
{
    cancelSlot(favoritePageTask, favoritePageRequestID);
}

void ChatThreadSupplementalRuntime::cancelShareLinkTask()
{
    cancelSlot(shareLinkTask, shareLinkRequestID);
}

void ChatThreadSupplementalRuntime::cancelFavoriteMutationTask(const QString& messageKey)
{
    if (const auto it = favoriteMutationTasks.constFind(messageKey); it != favoriteMutationTasks.cend())
        it->cancel();
    favoriteMutationTasks.remove(messageKey);
    favoriteMutationRequestIDs.remove(messageKey);
}

void ChatThreadSupplementalRuntime::cancelAll()
{
    cancelUploadTask();
    cancelThreadTasksTask();
    cancelFavoritePageTask();
    cancelShareLinkTask();
    for (const ChatTaskHandle& task : std::as_const(favoriteMutationTasks))
        task.cancel();
    favoriteMutationTasks.clear();
    favoriteMutationRequestIDs.clear();
    for (const ChatTaskHandle& task : std::as_const(favoriteHydrationTasks))
        task.cancel();
    favoriteHydrationTasks.clear();
    favoriteHydrationRequestIDs.clear();
}

} // namespace velmor
