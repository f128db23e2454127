// Loading around the open thread: merging a reloaded thread into one that still streams, reloads,
// older pages from the local cache, a new chat, deletion, and the polling of a thread whose reply
// runs as a task on the service.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleError.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "platform/UserDefaults.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"
#include "features/chat/runtime/ThreadMessageMerging.h"
#include "features/chat/stream/ChatStreamPresenter.h"
#include "features/chat/stream/StreamScheduler.h"

#include <QSet>

namespace velmor {

// One polling run of a chat; cancelling it stops the loop at its next check.
struct ChatPollingRun {
    QString threadID;
    bool cancelled = false;
    StreamTaskHandle pause;
    void cancel()
    {
        cancelled = true;
        pause.cancel();
    }
};
namespace {

const QString runningTaskStatus = QStringLiteral("intask");
constexpr int polledPageLimit = 30;
constexpr int olderPageSize = 30;

} // namespace

Thread ChatViewModel::mergeThread(const Thread& incoming, const std::optional<Thread>& existing)
{
    if (!existing || existing->threadID != incoming.threadID)
        return incoming;
    Thread merged = incoming;
    merged.messageMode = existing->messageMode;
    merged.threadInteractionMode = existing->threadInteractionMode;
    if (!merged.errorMessage || merged.errorMessage->isEmpty())
        merged.errorMessage = existing->errorMessage;
    if (!hasActiveStreamState(existing))
        return merged;
    // A reply still streams into the open thread: its partial text and local messages win.
    merged.incomingMessage = existing->incomingMessage;
    merged.streamingContent = existing->streamingContent;
    merged.reasoningContent = existing->reasoningContent;
    merged.reasoningShowing = existing->reasoningShowing;
    merged.streamingBuffer = existing->streamingBuffer;
    merged.reasoningBuffer = existing->reasoningBuffer;
    merged.createContentStatus = existing->createContentStatus;
    merged.isReceivingStream = existing->isReceivingStream;
    merged.isTaskExecuting = existing->isTaskExecuting;
    merged.messageProcessingStatus = existing->messageProcessingStatus;
    merged.taskSummaryBuilder = existing->taskSummaryBuilder;
    if (existing->messageID)
        merged.messageID = existing->messageID;
    if (existing->messages)
        merged.messages = existing->messages;
    if (!merged.taskInfo)
        merged.taskInfo = existing->taskInfo;
    return merged;
}

void ChatViewModel::reloadThread(QString threadID, bool showLoading)
{
    const QString trimmed = threadID.trimmed();
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (trimmed.isEmpty() || !state->dependencies())
        return;
    if (state->conversationTask)
        state->conversationTask->cancel();
    if (state->historyTask)
        state->historyTask->cancel();
    const QUuid requestID = QUuid::createUuid();
    state->conversationRequestID = requestID;
    state->messageCursor.reset();
    if (showLoading)
        setIsLoading(true);
    setIsLoadingMore(false);
    setErrorMessage(std::nullopt);
    const ChatTaskHandle handle;
    state->conversationTask = handle;
    QCoro::Task<> task =
        performThreadLoad(QPointer<ChatViewModel>(this), *state->dependencies(), requestID, trimmed, true, handle.token());
    Q_UNUSED(task) // runs on; it holds the view model weakly and is cancelled through its handle
}

std::optional<ThreadMessageCursor> ChatViewModel::makeMessageCursor(const Message& message)
{
    if (!message.createdAt)
        return std::nullopt;
    return ThreadMessageCursor{*message.createdAt, message.messageID.value_or(message.id)};
}

void ChatViewModel::loadOlderMessages(std::function<void()> completion)
{
    const auto done = [&completion]() {
        if (completion)
            completion();
    };
    if (!m_hasMore || m_isLoadingMore)
        return done();
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies() || !m_thread)
        return done();
    std::optional<ThreadMessageCursor> cursor = state->messageCursor;
    if (!cursor && m_thread->messages && !m_thread->messages->isEmpty())
        cursor = makeMessageCursor(m_thread->messages->first());
    if (!cursor) {
        setHasMore(false);
        return done();
    }
    if (state->historyTask)
        state->historyTask->cancel();
    setIsLoadingMore(true);
    setErrorMessage(std::nullopt);
    const ChatTaskHandle handle;
    state->historyTask = handle;
    QCoro::Task<> task = performOlderMessagesLoad(QPointer<ChatViewModel>(this), *state->dependencies(), *cursor,
                                                  m_thread->threadID, std::move(completion), handle);
    Q_UNUSED(task) // runs on; it holds the view model weakly and is cancelled through its handle
}

QCoro::Task<> ChatViewModel::performOlderMessagesLoad(QPointer<ChatViewModel> self,
                                                      ChatThreadModuleDependencies dependencies,
                                                      ThreadMessageCursor cursor, QString threadID,
                                                      std::function<void()> completion, ChatTaskHandle handle)
{
    if (!self || !dependencies.useCases.conversation.loadOlderMessages)
        co_return;
    const platform::CancellationToken cancel = handle.token();
    std::shared_ptr<LoadOlderThreadMessages> load = dependencies.useCases.conversation.loadOlderMessages;
    std::optional<ThreadMessagePage> page;
    try {
        ThreadMessagePage loaded = co_await load->execute(dependencies.userID, threadID, cursor, olderPageSize, cancel);
        page = std::move(loaded);
    } catch (...) {
    }
    if (!self)
        co_return;
    const auto finish = [&]() {
        const std::shared_ptr<ChatThreadModuleRuntimeState> state =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data());
        if (state->historyTask == handle)
            state->historyTask.reset();
        self->setIsLoadingMore(false);
        if (completion)
            completion();
    };
    //: 无法加载更早消息，请重试
    const QString failure = tr("Unable to load older messages. Please try again.");
    if (!page) {
        if (!cancel.isCancelled())
            self->setErrorMessage(failure);
        finish();
        co_return;
    }
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(self.data());
    const bool stillWanted = !cancel.isCancelled() && self->m_thread && self->m_thread->threadID == threadID
        && state->dependencies() && state->dependencies()->userID == dependencies.userID;
    if (!stillWanted) {
        finish();
        co_return;
    }
    QList<Message> older;
    try {
        older = makeMessages(page->messages);
    } catch (...) {
        self->setErrorMessage(failure);
        finish();
        co_return;
    }
    Thread thread = *self->m_thread;
    QSet<QString> known;
    for (const Message& message : thread.messages.value_or(QList<Message>()))
        known.insert(messageKey(message));
    QList<Message> kept;
    for (const Message& message : older) {
        if (!known.contains(messageKey(message)))
            kept.append(message);
    }
    if (!kept.isEmpty()) {
        thread.messages = kept + thread.messages.value_or(QList<Message>());
        self->setThread(std::move(thread));
    }
    self->setHasMore(page->hasMore);
    state->messageCursor = page->nextCursor;
    finish();
}

void ChatViewModel::startNewChat()
{
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    const bool loadWasRunning = state->conversationRequestID.has_value();
    state->cancelTasks();
    ChatThreadSupplementalRuntime::runtime(this)->cancelAll();
    state->messageCursor.reset();
    setThread(std::nullopt);
    currentThread.reset();
    setProject(std::nullopt);
    setEvent(std::nullopt);
    setHasMore(true);
    setIsLoadingMore(false);
    setIsLoadingThreadTasks(false);
    setIsUploadingAttachments(false);
    setIsMutatingShareLink(false);
    setFavoriteMessageBusyKeys({});
    // The cancelled load can no longer end its own indicator; left on, the new chat would show
    // a load that never finishes.
    if (loadWasRunning)
        setIsLoading(false);
    // The cancelled token loads can no longer end their own indicators either.
    QHash<QString, ThreadContextTokenLoadState> tokenStates = m_contextTokenLoadStates;
    bool tokenStatesChanged = false;
    for (auto it = tokenStates.begin(); it != tokenStates.end(); ++it) {
        if (std::holds_alternative<ThreadContextTokenLoadState::Loading>(it->value)) {
            *it = ThreadContextTokenLoadState::idle();
            tokenStatesChanged = true;
        }
    }
    if (tokenStatesChanged)
        setContextTokenLoadStates(tokenStates);
    // A new chat goes on with the model the user chose last, or the default when none is stored.
    const std::optional<QString> lastModelID = userDefaults().string(lastModelIDKey);
    if (lastModelID)
        restoreLastSelectedModel(*lastModelID);
    else
        selectDefaultModel();
}

void ChatViewModel::syncModelWithLastMessage(const Thread& thread)
{
    if (!thread.messages || thread.messages->isEmpty())
        return;
    const Message& last = thread.messages->last();
    if (!last.model)
        return;
    adoptMessageModel(*last.model, last);
}

void ChatViewModel::deleteChat(std::function<void()> completion)
{
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    // Nothing to delete: the loading flag is not raised, since nothing would lower it.
    if (!m_thread || !state->dependencies())
        return;
    setIsLoading(true);
    QCoro::Task<> task =
        performDeletion(QPointer<ChatViewModel>(this), *state->dependencies(), m_thread->threadID, std::move(completion));
    Q_UNUSED(task) // runs detached; it holds the view model weakly
}

QCoro::Task<> ChatViewModel::performDeletion(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                             QString threadID, std::function<void()> completion)
{
    if (!self)
        co_return;
    bool deleted = false;
    try {
        if (!dependencies.useCases.management.remove)
            throw ChatThreadModuleError::unavailable();
        std::shared_ptr<DeleteConversationThread> remove = dependencies.useCases.management.remove;
        co_await remove->execute(dependencies.userID, threadID);
        deleted = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!deleted) {
        self->setIsLoading(false);
        //: 无法删除聊天，请重试
        self->setErrorMessage(tr("Unable to delete the chat. Please try again."));
        co_return;
    }
    if (!self->m_thread || self->m_thread->threadID != threadID) {
        // The indicator was raised for this deletion; only a load now running may keep it on.
        if (!ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->conversationRequestID)
            self->setIsLoading(false);
        co_return;
    }
    self->setIsLoading(false);
    self->setThread(std::nullopt);
    if (completion)
        completion();
}

// Polling of a running thread.

std::optional<QString> ChatViewModel::polledThreadID() const
{
    if (!m_pollingRun || m_pollingRun->cancelled)
        return std::nullopt;
    return m_pollingRun->threadID;
}

void ChatViewModel::updateThreadPolling()
{
    if (!m_thread)
        return;
    if (m_thread->status == runningTaskStatus) {
        if (m_pollingRun) {
            if (m_pollingRun->threadID == m_thread->threadID && !m_pollingRun->cancelled)
                return;
            m_pollingRun->cancel();
        }
        // At most one run per chat; the run never holds the chat.
        auto run = std::make_shared<ChatPollingRun>();
        run->threadID = m_thread->threadID;
        m_pollingRun = run;
        QCoro::Task<> task = pollRunningThread(QPointer<ChatViewModel>(this), run, true);
        Q_UNUSED(task) // runs on; cancelled through its run
    } else if (m_pollingRun) {
        m_pollingRun->cancel();
        m_pollingRun.reset();
    }
}

QCoro::Task<> ChatViewModel::pollRunningThread(QPointer<ChatViewModel> self, std::shared_ptr<ChatPollingRun> run,
                                               bool firstPoll)
{
    const auto finishRun = [&]() {
        // Only this run ends: a newer run of the chat keeps its place.
        if (self && self->m_pollingRun == run)
            self->m_pollingRun.reset();
    };
    if (!self)
        co_return;
    if (!firstPoll && (run->cancelled || !self->m_thread || self->m_thread->threadID != run->threadID)) {
        finishRun();
        co_return;
    }
    std::optional<QString> status;
    bool succeeded = false;
    try {
        QCoro::Task<Thread> refresh = self->refreshPolledThread(run->threadID);
        Thread merged = co_await refresh;
        status = merged.status;
        succeeded = true;
    } catch (...) {
        // A failed poll is silent; the next pass tries again.
    }
    if (!self)
        co_return;
    if (succeeded && status != runningTaskStatus) {
        finishRun();
        co_return;
    }
    if (run->cancelled) {
        finishRun();
        co_return;
    }
    if (firstPoll) {
        // The first pass of the loop follows the first poll without a pause.
        QCoro::Task<> next = pollRunningThread(self, run, false);
        co_await next;
        co_return;
    }
    QPointer<ChatViewModel> weak = self;
    run->pause = self->scheduler().schedule(std::chrono::seconds(10), [weak, run]() {
        if (!weak || run->cancelled)
            return;
        QCoro::Task<> next = pollRunningThread(weak, run, false);
        Q_UNUSED(next)
    });
}

QCoro::Task<Thread> ChatViewModel::refreshPolledThread(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies || !dependencies->useCases.conversation.load)
        throw ChatThreadModuleError::unavailable();
    std::shared_ptr<LoadThreadConversation> load = dependencies->useCases.conversation.load;
    ThreadConversationSnapshot snapshot =
        co_await load->execute(dependencies->userID, threadID, polledPageLimit, std::optional<bool>(true));
    if (!self)
        throw CancelledError();
    const Thread built = makeThread(snapshot.details, snapshot.messages.messages);
    Thread merged = mergeThread(built, self->m_thread);
    if (self->m_thread && self->m_thread->threadID == threadID) {
        // The same change time alone does not mean the same thread: the status can move on
        // without it (the stored time is partly this client's own clock).
        const bool unchanged = self->m_thread->updatedAt == merged.updatedAt &&
                               self->m_thread->status == merged.status && !hasActiveStreamState(merged);
        if (!unchanged)
            self->setThread(merged);
        ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->messageCursor = snapshot.messages.nextCursor;
        self->setHasMore(snapshot.messages.hasMore);
    }
    co_return merged;
}

} // namespace velmor
