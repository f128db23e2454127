// The favourites list of a chat: pages from the signed-in user's thread module, completed with
// the chat's own copies of the messages, merged and ordered, and the reported favourite and read
// state pushed into the threads the chat holds.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleError.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"
#include "features/documents/domain/TrimmedNonEmpty.h"
#include "features/threads/domain/ThreadModuleDomainError.h"

#include <algorithm>

namespace velmor {

QString ChatViewModel::favoriteMessageKey(const Message& message)
{
    const QString base = trimmedNonEmpty(message.messageID).value_or(message.id);
    const std::optional<QString> threadID = trimmedNonEmpty(message.threadID);
    return threadID ? *threadID + QLatin1Char('|') + base : base;
}

Message ChatViewModel::mergeFavoriteMessage(const Message& update, const Message& base)
{
    Message merged = base;
    merged.id = update.id;
    if (update.messageID)
        merged.messageID = update.messageID;
    if (update.threadID)
        merged.threadID = update.threadID;
    if (update.model)
        merged.model = update.model;
    if (update.timestamp)
        merged.timestamp = update.timestamp;
    if (update.createdAt)
        merged.createdAt = update.createdAt;
    if (update.stateUpdatedAt)
        merged.stateUpdatedAt = update.stateUpdatedAt;
    if (update.metadata && !update.metadata->empty())
        merged.metadata = update.metadata;
    merged.isFavorite = update.isFavorite;
    merged.isRead = update.isRead;
    merged.favoriteAt = update.favoriteAt;
    merged.readAt = update.readAt;
    return merged;
}

std::optional<Message> ChatViewModel::findLocalMessage(const QString& threadID, const QString& messageID) const
{
    const auto find = [&](const Thread& thread) -> std::optional<Message> {
        for (const Message& message : thread.messages.value_or(QList<Message>()))
            if (message.messageID == messageID)
                return message;
        return std::nullopt;
    };
    if (m_thread && m_thread->threadID == threadID)
        if (std::optional<Message> found = find(*m_thread))
            return found;
    const auto cached = m_cachedThreadsMap.constFind(threadID);
    if (cached != m_cachedThreadsMap.constEnd())
        return find(*cached);
    return std::nullopt;
}

Message ChatViewModel::resolveFavoriteMessage(const Message& message) const
{
    const std::optional<QString> threadID = trimmedNonEmpty(message.threadID);
    const std::optional<QString> messageID = trimmedNonEmpty(message.messageID);
    if (threadID && messageID)
        if (const std::optional<Message> local = findLocalMessage(*threadID, *messageID))
            return mergeFavoriteMessage(message, *local);
    return message;
}

QList<Message> ChatViewModel::mergeFavoriteMessagePages(const QList<Message>& current, const QList<Message>& page)
{
    QList<QString> order;
    QHash<QString, Message> byKey;
    const auto put = [&](const QString& key, Message message) {
        if (!byKey.contains(key))
            order.append(key);
        byKey.insert(key, std::move(message));
    };
    for (const Message& message : current)
        put(favoriteMessageKey(message), message);
    for (const Message& message : page) {
        const QString key = favoriteMessageKey(message);
        const auto existing = byKey.constFind(key);
        put(key, existing != byKey.constEnd() ? mergeFavoriteMessage(message, *existing) : message);
    }
    QList<Message> merged;
    for (const QString& key : order)
        merged.append(byKey.value(key));
    // Newest favourite first; an undated one after every dated one.
    std::stable_sort(merged.begin(), merged.end(), [](const Message& a, const Message& b) {
        if (!a.favoriteAt || !b.favoriteAt)
            return a.favoriteAt.has_value() && !b.favoriteAt.has_value();
        return *a.favoriteAt > *b.favoriteAt;
    });
    return merged;
}

void ChatViewModel::applyFavoriteMessageStates(const QList<Message>& reported)
{
    QHash<QString, QHash<QString, Message>> byThread;
    QList<QString> threadOrder;
    for (const Message& message : reported) {
        const QString threadID = message.threadID.value_or(QString());
        if (threadID.isEmpty())
            continue;
        if (!byThread.contains(threadID))
            threadOrder.append(threadID);
        QHash<QString, Message>& messages = byThread[threadID];
        if (message.messageID && !message.messageID->isEmpty())
            messages.insert(*message.messageID, message);
    }
    for (const QString& threadID : threadOrder) {
        const QHash<QString, Message>& updates = byThread.value(threadID);
        if (updates.isEmpty())
            continue;
        const auto apply = [&](Thread& thread) {
            if (!thread.messages)
                return;
            for (Message& message : *thread.messages) {
                const auto update = updates.constFind(message.messageID.value_or(QString()));
                if (message.messageID && update != updates.constEnd())
                    message = mergeFavoriteMessage(*update, message);
            }
        };
        changeThreadCopies(threadID, apply);
    }
}

void ChatViewModel::replaceFavoriteMessage(const Message& message)
{
    const QString key = favoriteMessageKey(message);
    QList<Message> messages = m_favoriteMessages;
    for (Message& entry : messages) {
        if (favoriteMessageKey(entry) == key) {
            entry = message;
            setFavoriteMessages(std::move(messages));
            return;
        }
    }
}

void ChatViewModel::loadFavoriteMessages(std::optional<QString> threadID, bool reset, int limit)
{
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies()) {
        //: 收藏服务不可用
        const QString text = tr("Favorites service is unavailable.");
        setFavoriteMessagesError(text);
        setErrorMessage(text);
        return;
    }
    const std::optional<QString> filter = trimmedNonEmpty(threadID);
    const bool resets = reset || filter != favoriteMessagesThreadFilter;
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    if (m_isLoadingFavorites && runtime->favoritePageTask && favoriteMessagesThreadFilter == filter)
        return;
    if (resets) {
        runtime->cancelFavoritePageTask();
        setIsLoadingFavorites(false);
        favoriteMessagesThreadFilter = filter;
        setFavoriteMessages({});
        setFavoriteMessagesNextCursor(std::nullopt);
        setFavoriteMessagesHasMore(true);
    }
    // A load whose task is gone (cancelled with the chat's side tasks) no longer owns the flag.
    if (m_isLoadingFavorites && !runtime->favoritePageRequestID)
        setIsLoadingFavorites(false);
    if (m_isLoadingFavorites)
        return;
    if (!m_favoriteMessagesHasMore && !resets)
        return;
    const std::optional<QString> cursor = resets ? std::nullopt : trimmedNonEmpty(m_favoriteMessagesNextCursor);
    const QUuid requestID = QUuid::createUuid();
    runtime->favoritePageRequestID = requestID;
    setIsLoadingFavorites(true);
    setFavoriteMessagesError(std::nullopt);
    const ChatTaskHandle handle;
    runtime->favoritePageTask = handle;
    QCoro::Task<> task = performFavoritePageLoad(QPointer<ChatViewModel>(this), *state->dependencies(), requestID, filter,
                                                 limit, cursor, resets, handle);
    Q_UNUSED(task) // runs on; cancelled through its handle
}

QCoro::Task<> ChatViewModel::performFavoritePageLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                     QUuid requestID, std::optional<QString> filter, int limit,
                                                     std::optional<QString> cursor, bool resets, ChatTaskHandle handle)
{
    if (!self)
        co_return;
    const platform::CancellationToken cancel = handle.token();
    std::optional<ThreadFavoriteMessagesPage> page;
    try {
        if (limit < 1)
            throw ThreadModuleDomainError::invalidPageSize();
        if (!dependencies.useCases.favorites.load)
            throw ChatThreadModuleError::unavailable();
        std::shared_ptr<LoadConversationThreadFavoriteMessages> load = dependencies.useCases.favorites.load;
        ThreadFavoriteMessagesPage loaded =
            co_await load->execute(dependencies.userID, filter, std::min(limit, 100), cursor, cancel);
        page = std::move(loaded);
    } catch (...) {
    }
    if (!self)
        co_return;
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(self.data());
    const bool current = runtime->favoritePageRequestID == requestID;
    //: 无法加载收藏消息，请重试
    const QString failure = tr("Unable to load favorite messages. Please try again.");
    const auto fail = [&]() {
        if (cancel.isCancelled() || !current)
            return;
        self->setFavoriteMessagesError(failure);
        self->setErrorMessage(failure);
    };
    if (!page) {
        fail();
    } else {
        const std::optional<ChatThreadModuleDependencies> now =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
        const bool wanted = !cancel.isCancelled() && current && now && now->userID == dependencies.userID
            && self->favoriteMessagesThreadFilter == filter;
        if (wanted) {
            std::optional<QList<Message>> mapped;
            try {
                mapped = makeMessages(page->messages);
            } catch (...) {
            }
            if (!mapped) {
                fail();
            } else {
                self->setFavoriteMessagesNextCursor(page->nextCursor ? std::optional<QString>(page->nextCursor->rawValue)
                                                                     : std::nullopt);
                self->setFavoriteMessagesHasMore(page->hasMore);
                self->applyFavoriteMessageStates(*mapped);
                QList<Message> resolved;
                for (const Message& message : *mapped)
                    resolved.append(self->resolveFavoriteMessage(message));
                self->setFavoriteMessages(resets ? resolved
                                                 : mergeFavoriteMessagePages(self->m_favoriteMessages, resolved));
            }
        }
    }
    if (runtime->favoritePageRequestID == requestID) {
        runtime->favoritePageTask.reset();
        runtime->favoritePageRequestID.reset();
        self->setIsLoadingFavorites(false);
    } else if (!runtime->favoritePageRequestID) {
        // Cancelled with the chat's side tasks and not replaced: nobody else will lower the flag.
        self->setIsLoadingFavorites(false);
    }
}

} // namespace velmor
