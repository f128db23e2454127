// The chat's storage of messages and thread metadata through the thread module, and merging a
// message into the thread it shows or keeps.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadPersistence.h"
#include "features/chat/runtime/ThreadMessageMerging.h"

namespace velmor {

QCoro::Task<> ChatViewModel::persistThreadMessage(Message message, QString threadID, bool pending)
{
    std::weak_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    QCoro::Task<> work = persistChatThreadMessage(state, std::move(message), std::move(threadID), pending);
    co_await work;
}

QCoro::Task<std::optional<Message>> ChatViewModel::loadThreadMessage(QString threadID, QString messageID, bool refresh)
{
    std::weak_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    QCoro::Task<std::optional<Message>> work =
        loadChatThreadMessage(state, std::move(threadID), std::move(messageID), refresh);
    std::optional<Message> found = co_await work;
    co_return found;
}

QCoro::Task<> ChatViewModel::applyLocalMetadataUpdate(QPointer<ChatViewModel> self,
                                                      ChatThreadModuleDependencies dependencies,
                                                      ConversationThreadLocalMetadataUpdate update)
{
    QCoro::Task<> work = applyChatLocalMetadataUpdate(QPointer<QObject>(self.data()), std::move(dependencies),
                                                      std::move(update));
    co_await work;
}

std::optional<QList<Message>> ChatViewModel::mergeMessageIntoThread(const Message& message, const QString& threadID)
{
    if (m_thread && m_thread->threadID == threadID) {
        Thread thread = *m_thread;
        QList<Message> messages = thread.messages.value_or(QList<Message>());
        upsertMessage(message, messages);
        thread.messages = messages;
        thread.messageID = messageKey(message);
        setThread(std::move(thread));
        return messages;
    }
    const auto cached = m_cachedThreadsMap.find(threadID);
    if (cached == m_cachedThreadsMap.end())
        return std::nullopt;
    QList<Message> messages = cached->messages.value_or(QList<Message>());
    upsertMessage(message, messages);
    cached->messages = messages;
    cached->messageID = messageKey(message);
    return messages;
}

} // namespace velmor
