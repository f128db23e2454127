#include "features/chat/runtime/ChatThreadPersistence.h"

#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/ThreadModuleInputChecks.h"

namespace velmor {

namespace {

// The dependencies of a state that still exists and still has them.
std::optional<ChatThreadModuleDependencies> currentDependencies(const std::weak_ptr<ChatThreadModuleRuntimeState>& weak)
{
    auto state = weak.lock();
    return state ? state->dependencies() : std::nullopt;
}

std::optional<Message> findMessage(const ThreadMessagePage& page, const QString& messageID)
{
    for (const ConversationThreadMessage& record : page.messages)
        if (record.id == messageID)
            return makeChatMessage(record);
    return std::nullopt;
}

} // namespace

QCoro::Task<> persistChatThreadMessage(std::weak_ptr<ChatThreadModuleRuntimeState> state, Message message,
                                       QString threadID, bool pending)
{
    const std::optional<ChatThreadModuleDependencies> dependencies = currentDependencies(state);
    if (!dependencies)
        throw ThreadModuleDomainError::localSnapshotUnavailable();
    const ConversationThreadMessage record = makeThreadMessage(message, threadID);
    const QString userID = ThreadModuleInputChecks::userID(dependencies->userID);
    const QString recordThreadID = ThreadModuleInputChecks::threadID(record.threadID.rawValue);

    auto persist = dependencies->useCases.messages.persist;
    QCoro::Task<> work = persist->execute(userID, record, pending);
    co_await work;

    auto after = state.lock();
    if (!after || !after->dependencies() || after->dependencies()->userID != dependencies->userID)
        throw CancelledError();
    if (pending)
        after->recordPendingMessage(recordThreadID, record.id);
}

QCoro::Task<std::optional<Message>> loadChatThreadMessage(std::weak_ptr<ChatThreadModuleRuntimeState> state,
                                                          QString threadID, QString messageID, bool refresh,
                                                          platform::CancellationToken cancel, int pageSize)
{
    const std::optional<ChatThreadModuleDependencies> dependencies = currentDependencies(state);
    if (!dependencies)
        throw ThreadModuleDomainError::localSnapshotUnavailable();
    const ThreadModuleUseCases useCases = dependencies->useCases;

    QCoro::Task<ThreadConversationSnapshot> load =
        useCases.conversation.load->execute(dependencies->userID, threadID, pageSize, refresh, cancel);
    const ThreadConversationSnapshot snapshot = co_await load;
    if (std::optional<Message> found = findMessage(snapshot.messages, messageID))
        co_return found;

    ThreadMessagePage page = snapshot.messages;
    while (page.hasMore && page.nextCursor) {
        if (cancel.isCancelled())
            throw CancelledError();
        const QString userID = ThreadModuleInputChecks::userID(dependencies->userID);
        const QString checkedThreadID = ThreadModuleInputChecks::threadID(threadID);
        QCoro::Task<ThreadMessagePage> older =
            useCases.conversation.loadOlderMessages->execute(userID, checkedThreadID, page.nextCursor, pageSize, cancel);
        page = co_await older;
        if (std::optional<Message> found = findMessage(page, messageID))
            co_return found;
    }

    const std::optional<ChatThreadModuleDependencies> after = currentDependencies(state);
    if (!after || after->userID != dependencies->userID)
        throw CancelledError();
    co_return std::nullopt;
}

QCoro::Task<> applyChatLocalMetadataUpdate(QPointer<QObject> owner, ChatThreadModuleDependencies dependencies,
                                           ConversationThreadLocalMetadataUpdate update)
{
    if (!owner)
        co_return;
    try {
        const QString userID = ThreadModuleInputChecks::userID(dependencies.userID);
        ThreadModuleInputChecks::threadID(update.threadID.rawValue);
        auto updateLocalMetadata = dependencies.useCases.management.updateLocalMetadata;
        QCoro::Task<ConversationThreadDetails> work = updateLocalMetadata->execute(userID, update);
        co_await work;
    } catch (...) {
        // Local bookkeeping only: a failed write is retried by the next load of the thread.
    }
}

} // namespace velmor
