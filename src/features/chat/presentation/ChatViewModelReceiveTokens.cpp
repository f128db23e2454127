// How large a thread's conversation context is, by sender: every message of the thread is read
// (the newest page through the thread module, the older ones from the local cache) and its
// tokens estimated. Published per thread in `contextTokenLoadStates`.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadModuleError.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/threads/domain/ThreadModuleDomainError.h"

namespace velmor {

namespace {

constexpr int tokenPageLimit = 100;

} // namespace

void ChatViewModel::setContextTokenLoadState(const QString& threadID, ThreadContextTokenLoadState state)
{
    QHash<QString, ThreadContextTokenLoadState> states = m_contextTokenLoadStates;
    states.insert(threadID, std::move(state));
    setContextTokenLoadStates(std::move(states));
}

void ChatViewModel::loadContextTokenUsage(const QString& threadID, bool force)
{
    if (threadID.isEmpty())
        return;
    if (!force) {
        const auto entry = m_contextTokenLoadStates.constFind(threadID);
        if (entry != m_contextTokenLoadStates.constEnd()
            && (std::holds_alternative<ThreadContextTokenLoadState::Loading>(entry->value)
                || std::holds_alternative<ThreadContextTokenSummary>(entry->value)))
            return;
    }
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies()) {
        // Nothing can compute it now; a loading entry here would spin for ever.
        //: 无法计算会话上下文
        setContextTokenLoadState(threadID, ThreadContextTokenLoadState::failed(tr("Unable to calculate the chat context.")));
        return;
    }
    setContextTokenLoadState(threadID, ThreadContextTokenLoadState::loading());
    const auto running = state->contextTokenTasks.constFind(threadID);
    if (running != state->contextTokenTasks.constEnd())
        running->cancel();
    const ChatTaskHandle handle;
    state->contextTokenTasks.insert(threadID, handle);
    QCoro::Task<> task = performContextTokenLoad(QPointer<ChatViewModel>(this), *state->dependencies(), threadID, force,
                                                 handle);
    Q_UNUSED(task) // runs on; cancelled through its handle
}

QCoro::Task<> ChatViewModel::performContextTokenLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                     QString threadID, bool refresh, ChatTaskHandle handle)
{
    const platform::CancellationToken cancel = handle.token();
    std::optional<QList<Message>> messages;
    try {
        QCoro::Task<QList<Message>> load = loadAllThreadMessages(threadID, dependencies, refresh, cancel);
        QList<Message> loaded = co_await load;
        messages = std::move(loaded);
    } catch (...) {
    }
    if (!self || cancel.isCancelled())
        co_return;
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(self.data());
    if (state->contextTokenTasks.value(threadID) == handle)
        state->contextTokenTasks.remove(threadID);
    if (!messages) {
        self->setContextTokenLoadState(threadID,
                                       ThreadContextTokenLoadState::failed(tr("Unable to calculate the chat context.")));
        co_return;
    }
    if (!state->dependencies() || state->dependencies()->userID != dependencies.userID) {
        // Another account's messages are not this chat's figure; leave no spinner behind.
        self->setContextTokenLoadState(threadID, ThreadContextTokenLoadState::idle());
        co_return;
    }
    self->setContextTokenLoadState(threadID, ThreadContextTokenLoadState::loaded(ThreadContextTokenSummary::make(*messages)));
}

QCoro::Task<QList<Message>> ChatViewModel::loadAllThreadMessages(QString threadID, ChatThreadModuleDependencies dependencies,
                                                                 bool refresh, platform::CancellationToken cancel)
{
    if (!dependencies.useCases.conversation.load || !dependencies.useCases.conversation.loadOlderMessages)
        throw ChatThreadModuleError::unavailable();
    std::shared_ptr<LoadThreadConversation> load = dependencies.useCases.conversation.load;
    std::shared_ptr<LoadOlderThreadMessages> older = dependencies.useCases.conversation.loadOlderMessages;
    ThreadConversationSnapshot snapshot =
        co_await load->execute(dependencies.userID, threadID, tokenPageLimit, std::optional<bool>(refresh), cancel);
    QList<ConversationThreadMessage> records = snapshot.messages.messages;
    std::optional<ThreadMessageCursor> cursor = snapshot.messages.nextCursor;
    bool hasMore = snapshot.messages.hasMore;
    while (hasMore && cursor) {
        if (cancel.isCancelled())
            throw CancelledError();
        ThreadMessagePage page = co_await older->execute(dependencies.userID, threadID, cursor, tokenPageLimit, cancel);
        records = page.messages + records;
        cursor = page.nextCursor;
        hasMore = page.hasMore;
    }
    co_return makeMessages(records);
}

} // namespace velmor
