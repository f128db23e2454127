#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"

#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/threads/domain/ThreadModuleInputChecks.h"

#include <QTimer>

#include <unordered_map>

namespace velmor {

namespace {

QString trimmed(const QString& text)
{
    return text.trimmed();
}

// Runs `step` after the current event-loop turn, so it reads the values that a change being
// announced right now has put in place; nothing happens once the state is gone.
void afterThisTurn(QObject* context, std::weak_ptr<ChatThreadModuleRuntimeState> weakState,
                   void (*step)(ChatThreadModuleRuntimeState&))
{
    QTimer::singleShot(0, context, [weakState = std::move(weakState), step] {
        if (auto state = weakState.lock())
            step(*state);
    });
}

} // namespace

ChatThreadModuleRuntimeState::ChatThreadModuleRuntimeState(QObject* owner, ChatThreadRuntimeOwnerAccess access)
    : m_owner(owner)
    , m_access(std::move(access))
{
}

ChatThreadModuleRuntimeState::~ChatThreadModuleRuntimeState()
{
    stopObservations();
    cancelTasks();
}

bool ChatThreadModuleRuntimeState::isObserving() const
{
    return m_threadObservation.has_value() || m_submissionObservation.has_value();
}

bool ChatThreadModuleRuntimeState::sameUser(const QString& userID) const
{
    return m_dependencies && m_dependencies->userID == userID;
}

void ChatThreadModuleRuntimeState::updateDependencies(std::optional<ChatThreadModuleDependencies> dependencies)
{
    const std::optional<QString> currentUser =
        m_dependencies ? std::optional<QString>(m_dependencies->userID) : std::nullopt;
    const std::optional<QString> newUser = dependencies ? std::optional<QString>(dependencies->userID) : std::nullopt;
    if (currentUser != newUser) {
        cancelTasks();
        stopObservations();
        messageCursor.reset();
        m_pendingMessageThreadIDs.clear();
        m_confirmedMessageThreadIDs.clear();
        m_projectedMetadataFingerprint.reset();
    }
    m_dependencies = std::move(dependencies);
    if (m_dependencies)
        startObservations();
    else
        stopObservations();
}

void ChatThreadModuleRuntimeState::cancelTasks()
{
    if (conversationTask)
        conversationTask->cancel();
    if (historyTask)
        historyTask->cancel();
    for (const ChatTaskHandle& task : std::as_const(contextTokenTasks))
        task.cancel();
    for (const ChatTaskHandle& task : std::as_const(m_runtimeTasks))
        task.cancel();
    conversationTask.reset();
    historyTask.reset();
    contextTokenTasks.clear();
    m_runtimeTasks.clear();
    conversationRequestID.reset();
}

void ChatThreadModuleRuntimeState::cancelRuntimeTasks()
{
    for (const ChatTaskHandle& task : std::as_const(m_runtimeTasks))
        task.cancel();
    m_runtimeTasks.clear();
}

void ChatThreadModuleRuntimeState::stopObservations()
{
    if (m_threadObservation)
        QObject::disconnect(*m_threadObservation);
    if (m_submissionObservation)
        QObject::disconnect(*m_submissionObservation);
    m_threadObservation.reset();
    m_submissionObservation.reset();
    cancelRuntimeTasks();
}

void ChatThreadModuleRuntimeState::startObservations()
{
    QObject* owner = m_owner.data();
    if (m_threadObservation || m_submissionObservation || !owner)
        return;
    std::weak_ptr<ChatThreadModuleRuntimeState> weakState = weak_from_this();
    auto onThread = [owner, weakState] {
        afterThisTurn(owner, weakState, [](ChatThreadModuleRuntimeState& state) {
            state.collectPendingUserMessage();
            state.projectThreadMetadata();
            state.flushPendingMessageSyncs();
        });
    };
    m_threadObservation = m_access.observeThread ? m_access.observeThread(owner, onThread) : QMetaObject::Connection();
    // The current thread counts as the first value.
    onThread();

    std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(owner);
    m_submissionObservation = QObject::connect(submission.get(), &ChatSubmissionState::changed, owner, [owner, weakState] {
        afterThisTurn(owner, weakState, [](ChatThreadModuleRuntimeState& state) { state.flushPendingMessageSyncs(); });
    });
}

std::shared_ptr<ChatSubmissionState> ChatThreadModuleRuntimeState::submissionState() const
{
    return m_owner ? ChatSubmissionStateStore::state(m_owner.data()) : nullptr;
}

// Pending messages.

void ChatThreadModuleRuntimeState::collectPendingUserMessage()
{
    QObject* owner = m_owner.data();
    if (!owner || !m_access.shownThread)
        return;
    const std::optional<Thread> thread = m_access.shownThread(owner);
    if (!thread || thread->threadID.isEmpty())
        return;
    const auto submission = submissionState();
    const bool sending = submission && submission->phase() != ChatSubmissionState::Phase::idle;
    if (!sending && !thread->isReceivingStream && !thread->isTaskExecuting)
        return;
    if (!thread->messageID)
        return;
    const QString messageID = trimmed(*thread->messageID);
    if (messageID.isEmpty() || !thread->messages)
        return;
    for (const Message& message : *thread->messages) {
        if (message.messageID.value_or(message.id) != messageID)
            continue;
        if (message.sender == MessageSender::user)
            recordPendingMessage(thread->threadID, messageID);
        return;
    }
}

void ChatThreadModuleRuntimeState::recordPendingMessage(const QString& threadID, const QString& messageID)
{
    const QString id = trimmed(messageID);
    if (id.isEmpty())
        return;
    m_pendingMessageThreadIDs.insert(id, threadID);
    flushPendingMessageSyncs();
}

void ChatThreadModuleRuntimeState::confirmPendingMessage(const QString& threadID, const QString& messageID)
{
    const QString id = trimmed(messageID);
    if (id.isEmpty() || !m_dependencies)
        return;
    m_confirmedMessageThreadIDs.insert(id, trimmed(threadID));
    flushPendingMessageSyncs();
}

bool ChatThreadModuleRuntimeState::isPendingMessageConfirmed(const QString& messageID) const
{
    const auto pending = m_pendingMessageThreadIDs.constFind(messageID);
    const auto confirmed = m_confirmedMessageThreadIDs.constFind(messageID);
    return pending != m_pendingMessageThreadIDs.cend() && confirmed != m_confirmedMessageThreadIDs.cend() &&
           trimmed(*pending) == *confirmed;
}

void ChatThreadModuleRuntimeState::flushPendingMessageSyncs()
{
    QObject* owner = m_owner.data();
    if (!owner || m_pendingMessageThreadIDs.isEmpty())
        return;
    QSet<QString> threadIDs;
    for (const QString& threadID : std::as_const(m_pendingMessageThreadIDs))
        threadIDs.insert(threadID);
    const std::optional<Thread> shown = m_access.shownThread ? m_access.shownThread(owner) : std::nullopt;
    for (const QString& threadID : std::as_const(threadIDs)) {
        std::optional<Thread> candidate;
        if (shown && shown->threadID == threadID)
            candidate = shown;
        else if (m_access.cachedThread)
            candidate = m_access.cachedThread(owner, threadID);
        if (!candidate || candidate->isReceivingStream || candidate->isTaskExecuting)
            continue;
        const auto submission = submissionState();
        if (submission && submission->phase() != ChatSubmissionState::Phase::idle) {
            const std::optional<QString>& active = submission->activeThreadID();
            if (!active || *active == threadID)
                continue;
        }
        scheduleMessageSync(threadID);
    }
}

QString ChatThreadModuleRuntimeState::syncTaskKey(const QString& threadID, const QString& messageID)
{
    return QStringLiteral("sync::") + threadID + QStringLiteral("::") + messageID;
}

QString ChatThreadModuleRuntimeState::metadataTaskKey(const QString& threadID)
{
    return QStringLiteral("metadata::") + threadID;
}

void ChatThreadModuleRuntimeState::scheduleMessageSync(const QString& threadID)
{
    if (!m_dependencies)
        return;
    const ChatThreadModuleDependencies dependencies = *m_dependencies;
    const QString id = trimmed(threadID);
    if (id.isEmpty())
        return;
    QStringList messageIDs;
    for (auto it = m_pendingMessageThreadIDs.cbegin(); it != m_pendingMessageThreadIDs.cend(); ++it) {
        // A quiet thread is not proof that the service has the message: only an acknowledged
        // one is marked synchronised, the others wait for their acknowledgement.
        if (trimmed(it.value()) == id && isPendingMessageConfirmed(it.key()))
            messageIDs << it.key();
    }
    for (const QString& messageID : std::as_const(messageIDs)) {
        const QString key = syncTaskKey(id, messageID);
        if (m_runtimeTasks.contains(key))
            continue;
        ChatTaskHandle handle;
        // Registered before the task starts: a task that ends at once still finds its key.
        m_runtimeTasks.insert(key, handle);
        runMarkSynchronized(weak_from_this(), dependencies, id, messageID, key, handle);
    }
}

void ChatThreadModuleRuntimeState::removeTask(const QString& key, const ChatTaskHandle& handle)
{
    const auto it = m_runtimeTasks.constFind(key);
    if (it != m_runtimeTasks.cend() && *it == handle)
        m_runtimeTasks.remove(key);
}

QCoro::Task<> ChatThreadModuleRuntimeState::runMarkSynchronized(std::weak_ptr<ChatThreadModuleRuntimeState> weakState,
                                                                ChatThreadModuleDependencies dependencies,
                                                                QString threadID, QString messageID, QString key,
                                                                ChatTaskHandle handle)
{
    if (weakState.expired())
        co_return;
    bool succeeded = false;
    try {
        auto markSynchronized = dependencies.useCases.messages.markSynchronized;
        QCoro::Task<> work = markSynchronized->execute(dependencies.userID, threadID, messageID, handle.token());
        co_await work;
        succeeded = true;
    } catch (...) {
        // Dropped: the entry stays pending and the next flush tries again.
    }
    auto state = weakState.lock();
    if (!state || handle.isCancelled())
        co_return;
    if (!succeeded) {
        state->removeTask(key, handle);
        co_return;
    }
    if (!state->sameUser(dependencies.userID))
        co_return;
    const auto pending = state->m_pendingMessageThreadIDs.constFind(messageID);
    if (pending != state->m_pendingMessageThreadIDs.cend() && trimmed(*pending) == threadID) {
        state->m_pendingMessageThreadIDs.remove(messageID);
        state->m_confirmedMessageThreadIDs.remove(messageID);
    }
    state->removeTask(key, handle);
}

// Metadata.

size_t ChatThreadModuleRuntimeState::metadataFingerprint(const Thread& thread)
{
    size_t seed = 0;
    auto feedOptional = [&](const std::optional<QString>& value) {
        seed = qHash(value.has_value(), seed);
        if (value)
            seed = qHash(*value, seed);
    };
    seed = qHash(thread.threadID, seed);
    seed = qHash(thread.name, seed);
    feedOptional(thread.type);
    feedOptional(thread.projectID);
    feedOptional(thread.status);
    return seed;
}

ConversationThreadLocalMetadataUpdate ChatThreadModuleRuntimeState::metadataUpdate(const Thread& thread)
{
    ConversationThreadLocalMetadataUpdate update;
    update.threadID = ConversationThreadID(thread.threadID);
    // Only what the chat's thread actually states reaches the cache: a thread value that was
    // made before its record arrived (no name, type or project yet) must not wipe the cached
    // name, reset the cached kind or drop a project assignment.
    if (!thread.name.trimmed().isEmpty())
        update.name = thread.name;
    if (thread.type)
        update.kind = conversationThreadKindFromString(*thread.type);
    if (thread.projectID) {
        update.projectID = thread.projectID;
        update.updatesProjectID = true;
    }
    update.status = thread.status;
    return update;
}

void ChatThreadModuleRuntimeState::projectThreadMetadata()
{
    QObject* owner = m_owner.data();
    const std::optional<Thread> thread =
        owner && m_access.shownThread ? m_access.shownThread(owner) : std::nullopt;
    if (!m_dependencies || !thread || thread->threadID.isEmpty()) {
        m_projectedMetadataFingerprint.reset();
        return;
    }
    const size_t fingerprint = metadataFingerprint(*thread);
    if (m_projectedMetadataFingerprint == fingerprint)
        return;
    const QString key = metadataTaskKey(thread->threadID);
    if (const auto running = m_runtimeTasks.constFind(key); running != m_runtimeTasks.cend())
        running->cancel();
    ChatTaskHandle handle;
    m_runtimeTasks.insert(key, handle);
    runMetadataWrite(weak_from_this(), *m_dependencies, metadataUpdate(*thread), thread->threadID, fingerprint, key,
                     handle);
}

QCoro::Task<> ChatThreadModuleRuntimeState::runMetadataWrite(std::weak_ptr<ChatThreadModuleRuntimeState> weakState,
                                                             ChatThreadModuleDependencies dependencies,
                                                             ConversationThreadLocalMetadataUpdate update,
                                                             QString threadID, size_t fingerprint, QString key,
                                                             ChatTaskHandle handle)
{
    if (weakState.expired())
        co_return;
    bool succeeded = false;
    try {
        const QString userID = ThreadModuleInputChecks::userID(dependencies.userID);
        ThreadModuleInputChecks::threadID(update.threadID.rawValue);
        auto updateLocalMetadata = dependencies.useCases.management.updateLocalMetadata;
        QCoro::Task<ConversationThreadDetails> work = updateLocalMetadata->execute(userID, update, handle.token());
        co_await work;
        succeeded = true;
    } catch (...) {
        // Dropped: the fingerprint is not stored, so the next change of the thread writes again.
    }
    auto state = weakState.lock();
    if (!state || handle.isCancelled())
        co_return;
    if (!succeeded) {
        state->removeTask(key, handle);
        co_return;
    }
    if (!state->sameUser(dependencies.userID))
        co_return;
    QObject* owner = state->m_owner.data();
    const std::optional<Thread> shown =
        owner && state->m_access.shownThread ? state->m_access.shownThread(owner) : std::nullopt;
    if (!shown || shown->threadID != threadID)
        co_return;
    state->m_projectedMetadataFingerprint = fingerprint;
    state->removeTask(key, handle);
}

// The store.

namespace {

struct StoreEntry {
    QPointer<QObject> owner;
    std::shared_ptr<ChatThreadModuleRuntimeState> state;
};

std::unordered_map<const QObject*, StoreEntry>& runtimeStates()
{
    static std::unordered_map<const QObject*, StoreEntry> states;
    return states;
}

void pruneRuntimeStates()
{
    auto& states = runtimeStates();
    for (auto it = states.begin(); it != states.end();) {
        if (!it->second.owner)
            it = states.erase(it);
        else
            ++it;
    }
}

} // namespace

std::shared_ptr<ChatThreadModuleRuntimeState>
ChatThreadModuleRuntimeStateStore::runtimeState(QObject* owner, const ChatThreadRuntimeOwnerAccess& access)
{
    pruneRuntimeStates();
    auto& states = runtimeStates();
    if (const auto it = states.find(owner); it != states.end() && it->second.owner.data() == owner)
        return it->second.state;
    auto state = std::make_shared<ChatThreadModuleRuntimeState>(owner, access);
    states[owner] = StoreEntry{owner, state};
    return state;
}

qsizetype ChatThreadModuleRuntimeStateStore::size()
{
    pruneRuntimeStates();
    return static_cast<qsizetype>(runtimeStates().size());
}

} // namespace velmor
