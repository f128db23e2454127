// Marking one message as a favourite or not: one request per message at a time (the newest wins),
// its key busy meanwhile; the service's answer is applied to the chat's copies of the message and
// to the favourites list.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"

namespace velmor {

void ChatViewModel::setMessageFavorite(const Message& message, bool favorite)
{
    toggleMessageFavorite(message, favorite, {});
}

void ChatViewModel::toggleMessageFavorite(const Message& message, bool favorite, std::function<void()> completion)
{
    const auto refuse = [&](const QString& text) {
        setFavoriteMessagesError(text);
        setErrorMessage(text);
        if (completion)
            completion();
    };
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies())
        return refuse(QStringLiteral("Favorite service is unavailable."));
    const QString messageID = message.messageID.value_or(QString()).trimmed();
    if (messageID.isEmpty())
        return refuse(QStringLiteral("Missing messageID."));
    QString threadID;
    if (message.threadID && !message.threadID->isEmpty())
        threadID = message.threadID->trimmed();
    else if (m_thread && !m_thread->threadID.isEmpty())
        threadID = m_thread->threadID.trimmed();
    if (threadID.isEmpty())
        return refuse(QStringLiteral("Missing threadID."));
    const QString key = ChatThreadSupplementalRuntime::messageKey(threadID, messageID);
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    runtime->cancelFavoriteMutationTask(key);
    const QUuid requestID = QUuid::createUuid();
    runtime->favoriteMutationRequestIDs.insert(key, requestID);
    QSet<QString> busy = m_favoriteMessageBusyKeys;
    busy.insert(key);
    setFavoriteMessageBusyKeys(std::move(busy));
    setFavoriteMessagesError(std::nullopt);
    const ChatTaskHandle handle;
    runtime->favoriteMutationTasks.insert(key, handle);
    QCoro::Task<> task = performFavoriteMutation(QPointer<ChatViewModel>(this), *state->dependencies(), key, requestID,
                                                 favorite, threadID, messageID, std::move(completion), handle);
    Q_UNUSED(task) // runs on; cancelled through its handle
}

QCoro::Task<> ChatViewModel::performFavoriteMutation(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                     QString key, QUuid requestID, bool favorite, QString threadID,
                                                     QString messageID, std::function<void()> completion,
                                                     ChatTaskHandle handle)
{
    if (!self)
        co_return;
    const platform::CancellationToken cancel = handle.token();
    std::optional<ConversationThreadMessageUserState> answer;
    try {
        if (favorite) {
            std::shared_ptr<FavoriteConversationThreadMessage> mark = dependencies.useCases.favorites.favorite;
            ConversationThreadMessageUserState state = co_await mark->execute(dependencies.userID, threadID, messageID, cancel);
            answer = std::move(state);
        } else {
            std::shared_ptr<UnfavoriteConversationThreadMessage> unmark = dependencies.useCases.favorites.unfavorite;
            ConversationThreadMessageUserState state =
                co_await unmark->execute(dependencies.userID, threadID, messageID, cancel);
            answer = std::move(state);
        }
    } catch (...) {
    }
    if (!self)
        co_return;
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(self.data());
    const bool current = !cancel.isCancelled() && runtime->favoriteMutationRequestIDs.value(key) == requestID;
    if (current && !answer) {
        const QString text = favorite ?
                                      //: 无法收藏消息，请重试
                                      tr("Unable to favorite this message. Please try again.")
                                      //: 无法取消收藏，请重试
                                      : tr("Unable to remove this favorite. Please try again.");
        self->setFavoriteMessagesError(text);
        self->setErrorMessage(text);
        if (completion)
            completion();
    } else if (current) {
        const std::optional<ChatThreadModuleDependencies> now =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
        if (now && now->userID == dependencies.userID) {
            self->setFavoriteMessagesError(std::nullopt);
            self->applyMessageUserState(*answer);
            if (favorite) {
                self->insertFavoriteMessage(threadID, messageID);
            } else {
                QList<Message> kept;
                for (const Message& entry : self->m_favoriteMessages)
                    if (entry.messageID != messageID)
                        kept.append(entry);
                self->setFavoriteMessages(std::move(kept));
            }
            if (completion)
                completion();
        }
    }
    if (runtime->favoriteMutationRequestIDs.value(key) == requestID) {
        runtime->favoriteMutationTasks.remove(key);
        runtime->favoriteMutationRequestIDs.remove(key);
        QSet<QString> busy = self->m_favoriteMessageBusyKeys;
        busy.remove(key);
        self->setFavoriteMessageBusyKeys(std::move(busy));
    }
}

void ChatViewModel::applyMessageUserState(const ConversationThreadMessageUserState& state)
{
    const auto applyTo = [&state](Message& message) {
        message.isRead = state.isRead;
        message.readAt = state.readAt;
        message.isFavorite = state.isFavorite;
        message.favoriteAt = state.favoriteAt;
        message.stateUpdatedAt = state.updatedAt;
    };
    changeThreadCopies(state.threadID.rawValue, [&](Thread& thread) {
        if (!thread.messages)
            return;
        for (Message& message : *thread.messages) {
            if (message.messageID == state.messageID) {
                applyTo(message);
                return;
            }
        }
    });
    QList<Message> favorites = m_favoriteMessages;
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        if (favorites[i].messageID != state.messageID)
            continue;
        if (state.isFavorite)
            applyTo(favorites[i]);
        else
            favorites.removeAt(i);
        setFavoriteMessages(std::move(favorites));
        return;
    }
}

void ChatViewModel::insertFavoriteMessage(const QString& threadID, const QString& messageID)
{
    if (favoriteMessagesThreadFilter && *favoriteMessagesThreadFilter != threadID)
        return;
    const std::optional<Message> local = findLocalMessage(threadID, messageID);
    if (!local)
        return;
    const Message resolved = resolveFavoriteMessage(*local);
    QList<Message> favorites = m_favoriteMessages;
    for (Message& entry : favorites) {
        if (entry.messageID == messageID) {
            entry = resolved;
            setFavoriteMessages(std::move(favorites));
            return;
        }
    }
    favorites.prepend(resolved);
    setFavoriteMessages(std::move(favorites));
}

} // namespace velmor
