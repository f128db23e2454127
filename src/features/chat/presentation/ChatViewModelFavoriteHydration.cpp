// A favourite can arrive without its content (the favourites service lists identities and state);
// it is filled in from the chat's own copy of the message, else from the thread module, once per
// message at a time.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"

namespace velmor {

bool ChatViewModel::isFavoriteBusy(const Message& message) const
{
    return ChatThreadSupplementalRuntime::isFavoriteBusy(m_favoriteMessageBusyKeys, message);
}

bool ChatViewModel::favoriteMessageNeedsHydration(const Message& message)
{
    for (const ContentPart& part : message.content) {
        if (part.type() != ContentPart::ContentType::text)
            return false;
        const QString wrapper = part.wrapper.value_or(QString());
        const QString visible = wrapper.trimmed().isEmpty() ? part.text.value_or(QString()) : wrapper;
        if (!visible.trimmed().isEmpty())
            return false;
    }
    return true;
}

void ChatViewModel::hydrateFavoriteMessageIfNeeded(const Message& favorite)
{
    if (!favoriteMessageNeedsHydration(favorite))
        return;
    const QString threadID = favorite.threadID.value_or(QString()).trimmed();
    const QString messageID = favorite.messageID.value_or(QString()).trimmed();
    if (threadID.isEmpty() || messageID.isEmpty())
        return;
    const QString key = threadID + QLatin1Char('|') + messageID;
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    if (runtime->favoriteHydrationTasks.contains(key))
        return;
    if (const std::optional<Message> local = findLocalMessage(threadID, messageID);
        local && !favoriteMessageNeedsHydration(*local)) {
        replaceFavoriteMessage(mergeFavoriteMessage(favorite, *local));
        return;
    }
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies)
        return;
    const QUuid requestID = QUuid::createUuid();
    const ChatTaskHandle handle;
    runtime->favoriteHydrationRequestIDs.insert(key, requestID);
    runtime->favoriteHydrationTasks.insert(key, handle);
    QCoro::Task<> task = performFavoriteHydration(QPointer<ChatViewModel>(this), dependencies->userID, key, requestID,
                                                  threadID, messageID, favorite, handle);
    Q_UNUSED(task) // runs on; cancelled through its handle
}

QCoro::Task<> ChatViewModel::performFavoriteHydration(QPointer<ChatViewModel> self, QString userID, QString key,
                                                      QUuid requestID, QString threadID, QString messageID,
                                                      Message favorite, ChatTaskHandle handle)
{
    if (!self)
        co_return;
    const platform::CancellationToken cancel = handle.token();
    std::optional<Message> found;
    bool failed = false;
    try {
        QCoro::Task<std::optional<Message>> lookup = self->loadThreadMessage(threadID, messageID, false);
        found = co_await lookup;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(self.data());
    const bool current = !cancel.isCancelled() && runtime->favoriteHydrationRequestIDs.value(key) == requestID;
    const auto apply = [&](const Message& base) {
        const Message merged = mergeFavoriteMessage(favorite, base);
        self->replaceFavoriteMessage(merged);
        self->applyFavoriteMessageStates({merged});
    };
    if (current && failed) {
        // The service is out of reach: the chat's own copy, when it has one meanwhile, still helps.
        if (const std::optional<Message> local = self->findLocalMessage(threadID, messageID))
            apply(*local);
    } else if (current && found) {
        const std::optional<ChatThreadModuleDependencies> now =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
        if (now && now->userID == userID)
            apply(*found);
    }
    if (runtime->favoriteHydrationRequestIDs.value(key) == requestID) {
        runtime->favoriteHydrationRequestIDs.remove(key);
        runtime->favoriteHydrationTasks.remove(key);
    }
}

} // namespace velmor
