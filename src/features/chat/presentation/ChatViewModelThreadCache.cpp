#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"

namespace velmor {

bool ChatViewModel::isStaleCachedThread(const Thread& thread, const QDateTime& now) const
{
    // Only a finished reply ages out; a thread whose update time lies ahead of the clock stays.
    return thread.messageProcessingStatus == MessageProcessingStatus::endStream && thread.updatedAt.isValid()
        && thread.updatedAt.msecsTo(now) >= cachedThreadMaxAgeSeconds * 1000;
}

void ChatViewModel::pruneCachedThreads(const QDateTime& now)
{
    for (auto it = m_cachedThreadsMap.begin(); it != m_cachedThreadsMap.end();) {
        if (isStaleCachedThread(*it, now))
            it = m_cachedThreadsMap.erase(it);
        else
            ++it;
    }
}

void ChatViewModel::cacheThread(const Thread& thread)
{
    m_cachedThreadsMap.insert(thread.threadID, thread);
    pruneCachedThreads(now());
}

std::optional<Thread> ChatViewModel::lookUpCachedThread(const QString& threadID)
{
    pruneCachedThreads(now());
    std::optional<Thread> cached = cachedThread(threadID);
    if (cached)
        syncModelWithLastMessage(*cached);
    return cached;
}

void ChatViewModel::handleRealtimeThreadDeactivated(const QString& threadID)
{
    m_cachedThreadsMap.remove(threadID);
    if (m_thread && m_thread->threadID == threadID) {
        Thread updated = *m_thread;
        updated.threadInteractionMode = ThreadInteractionMode::text;
        setThread(std::move(updated));
    }
}

QCoro::Task<> ChatViewModel::applyRealtimeConversationSnapshot(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies || !dependencies->useCases.conversation.load)
        co_return;
    const QString userID = dependencies->userID;
    std::shared_ptr<LoadThreadConversation> load = dependencies->useCases.conversation.load;

    ThreadConversationSnapshot snapshot;
    try {
        ThreadConversationSnapshot loaded = co_await load->execute(userID, threadID, 100, std::nullopt);
        snapshot = std::move(loaded);
    } catch (...) {
        co_return; // a realtime update that cannot be read leaves the chat as it is
    }
    if (!self)
        co_return;
    const std::optional<ChatThreadModuleDependencies> after =
        ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
    if (!after || after->userID != userID)
        co_return;

    Thread built;
    try {
        built = makeThread(snapshot.details, snapshot.messages.messages);
    } catch (...) {
        co_return;
    }
    built.threadInteractionMode = ThreadInteractionMode::audio;
    if (self->m_thread && self->m_thread->threadID == threadID)
        self->setThread(built);
    self->m_cachedThreadsMap.insert(threadID, built);
}

void ChatViewModel::markSocketDisconnected()
{
    m_isConnectingSocket = false;
    setSocketConnected(false);
    m_cachedThreadsMap.clear();
    if (!m_thread)
        return;
    // Each field is its own change of the published thread, as views follow them one by one.
    const auto update = [this](auto&& change) {
        Thread next = *m_thread;
        change(next);
        setThread(std::move(next));
    };
    update([](Thread& t) { t.isReceivingStream = false; });
    update([](Thread& t) { t.messageProcessingStatus = MessageProcessingStatus::waitaction; });
    update([](Thread& t) { t.streamingContent.clear(); });
    update([](Thread& t) { t.streamingBuffer.clear(); });
    update([](Thread& t) { t.reasoningContent.clear(); });
    update([](Thread& t) { t.createContentStatus = CreateContentStatus::content; });
}

void ChatViewModel::loadThread(QString threadID, bool forceRefresh, bool showLoading)
{
    const QString trimmed = threadID.trimmed();
    if (trimmed.isEmpty())
        return;
    const QUuid requestID = QUuid::createUuid();
    setHasMore(true);
    setIsLoadingMore(false);
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    state->messageCursor.reset();

    if (!state->dependencies()) {
        const std::optional<Thread> cached = lookUpCachedThread(trimmed);
        if (!cached)
            return;
        const bool hasMessages = cached->messages && !cached->messages->isEmpty();
        setThread(cached);
        setHasMore(hasMessages);
        updateThreadPolling();
        return;
    }

    if (state->conversationTask)
        state->conversationTask->cancel();
    if (state->historyTask)
        state->historyTask->cancel();
    state->conversationRequestID = requestID;
    if (showLoading)
        setIsLoading(true);
    setIsLoadingMore(false);
    setErrorMessage(std::nullopt);
    const ChatTaskHandle handle;
    state->conversationTask = handle;
    QCoro::Task<> task =
        performThreadLoad(QPointer<ChatViewModel>(this), *state->dependencies(), requestID, trimmed, forceRefresh, handle.token());
    Q_UNUSED(task) // runs on; it holds the view model weakly and is cancelled through its handle
}

QCoro::Task<> ChatViewModel::performThreadLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                               QUuid requestID, QString threadID, bool refresh,
                                               platform::CancellationToken cancel)
{
    if (!self || !dependencies.useCases.conversation.load)
        co_return;
    std::shared_ptr<LoadThreadConversation> load = dependencies.useCases.conversation.load;
    const auto isCurrent = [&]() {
        return self && !cancel.isCancelled()
            && ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->conversationRequestID == requestID;
    };
    const auto fail = [&]() {
        if (!isCurrent())
            return;
        self->setHasMore(false);
        self->setIsLoadingMore(false);
        //: 无法加载聊天，请重试
        self->setErrorMessage(tr("Unable to load the chat. Please try again."));
    };

    std::optional<ThreadConversationSnapshot> snapshot;
    try {
        ThreadConversationSnapshot loaded =
            co_await load->execute(dependencies.userID, threadID, 3, std::optional<bool>(refresh), cancel);
        snapshot = std::move(loaded);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!snapshot) {
        fail();
        self->finishThreadLoad(requestID);
        co_return;
    }
    const std::optional<ChatThreadModuleDependencies> now =
        ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
    if (!isCurrent() || !now || now->userID != dependencies.userID) {
        self->finishThreadLoad(requestID);
        co_return;
    }

    Thread built;
    try {
        built = makeThread(snapshot->details, snapshot->messages.messages);
    } catch (...) {
        fail();
        self->finishThreadLoad(requestID);
        co_return;
    }
    // How the user interacts with the open thread, and a reply still streaming into it, belong to
    // the chat, not to the stored record.
    built = mergeThread(built, self->m_thread);
    self->setThread(built);
    self->currentThread = built;
    self->setHasMore(snapshot->messages.hasMore);
    self->setIsLoadingMore(false);
    ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->messageCursor = snapshot->messages.nextCursor;
    self->syncModelWithLastMessage(built);
    self->updateThreadPolling();
    self->finishThreadLoad(requestID);
}

void ChatViewModel::finishThreadLoad(const QUuid& requestID)
{
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (state->conversationRequestID != requestID)
        return;
    state->conversationTask.reset();
    state->conversationRequestID.reset();
    setIsLoading(false);
}

} // namespace velmor
