// The chat's side of the reply stream: which handler an event goes to, the running stream (start,
// chunks, tool notices, cancellation), the task and thread-name events, and the hook-up of the
// throttled presentation.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/stream/ChatStreamPresenter.h"
#include "features/chat/stream/QtStreamScheduler.h"
#include "features/workspace/domain/ChatAutomationCenter.h"

#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace velmor {

namespace {

void writeLine(const QString& line)
{
    // Diagnostics of the stream go to standard output, not to the user.
    QTextStream out(stdout);
    out << line << Qt::endl;
}

std::optional<CreateContentStatus> toolStatus(const QString& type)
{
    static const QHash<QString, CreateContentStatus> table{
        {QStringLiteral("transfer_assistant"), CreateContentStatus::transferAssistant},
        {QStringLiteral("create_image"), CreateContentStatus::createImage},
        {QStringLiteral("create_document"), CreateContentStatus::createDocument},
        {QStringLiteral("search_internet"), CreateContentStatus::searchInternet},
        {QStringLiteral("create_project_note"), CreateContentStatus::createProjectNote},
        {QStringLiteral("list_project_notes"), CreateContentStatus::listPorjectNotes},
        {QStringLiteral("read_document"), CreateContentStatus::readDocument},
        {QStringLiteral("list_documents"), CreateContentStatus::listDocuments},
        {QStringLiteral("create_video"), CreateContentStatus::createVideo},
    };
    const auto found = table.constFind(type);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> stringField(const QJsonObject& payload, const QString& key)
{
    const QJsonValue value = payload.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QJsonObject> objectField(const QJsonObject& payload, const QString& key)
{
    const QJsonValue value = payload.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// The presenter reads the chat through this narrow view.
class ChatViewModelStreamHost final : public ChatStreamPresentationHost {
public:
    explicit ChatViewModelStreamHost(const ChatViewModel* chat) : m_chat(chat) {}
    bool isPrimaryChatContentVisible() const override { return m_chat && m_chat->isPrimaryChatContentVisible; }
    std::optional<OpenThread> openThread() const override
    {
        if (!m_chat || !m_chat->thread())
            return std::nullopt;
        return OpenThread{m_chat->thread()->threadID, m_chat->thread()->isReceivingStream};
    }

private:
    QPointer<const ChatViewModel> m_chat;
};

} // namespace

// The service answered: the user message the thread was sending may now be marked synchronised.
void confirmSentUserMessage(const std::shared_ptr<ChatThreadModuleRuntimeState>& state,
                            const std::optional<Thread>& thread)
{
    if (!thread || !thread->messageID || !thread->messages)
        return;
    for (const Message& message : *thread->messages) {
        if (message.messageID.value_or(message.id) != *thread->messageID)
            continue;
        if (message.sender == MessageSender::user)
            state->confirmPendingMessage(thread->threadID, *thread->messageID);
        return;
    }
}

void ChatViewModel::dispatchStreamEvent(const MessageStreamingEvent& event)
{
    using E = MessageStreamingEvent;
    if (const auto* start = event.get<E::StartStream>())
        handleStartStream(start->threadID);
    else if (const auto* content = event.get<E::StreamContent>())
        handleStreamContent(content->threadID, content->type, content->event, content->content);
    else if (const auto* end = event.get<E::EndStream>())
        handleEndStream(*end);
    else if (const auto* message = event.get<E::NewAssistantMessage>())
        handleNewAssistantMessage(message->message);
    else if (const auto* update = event.get<E::UpdateThread>())
        handleUpdateThread(update->payload);
    else if (const auto* cancelled = event.get<E::ThreadCancelled>())
        handleThreadCancelled(cancelled->threadID);
    else if (const auto* error = event.get<E::Error>())
        handleStreamError(error->message);
    else if (const auto* create = event.get<E::CreateTask>())
        handleCreateTask(create->payload);
    else if (const auto* started = event.get<E::StartTask>())
        handleStartTask(started->payload);
    else if (const auto* ended = event.get<E::EndTask>())
        handleEndTask(ended->payload);
    else if (const auto* named = event.get<E::ThreadNameCreated>())
        handleThreadNameCreated(named->payload);
    else if (event.is<E::Connected>()) {
        m_isConnectingSocket = false;
        setSocketConnected(true);
    } else if (event.is<E::Disconnected>()) {
        const std::optional<QString> openThreadID =
            m_thread ? std::optional<QString>(m_thread->threadID) : std::nullopt;
        markSocketDisconnected();
        //: 连接已断开，请重试
        abandonWaitingSubmission(openThreadID, tr("The connection was lost. Please try again."));
    }
    // updateThreadName never reaches a chat (no thread of its own); startThreadName carries nothing.
}

void ChatViewModel::changeThreadCopies(const QString& threadID, const std::function<void(Thread&)>& change)
{
    const auto cached = m_cachedThreadsMap.find(threadID);
    if (cached != m_cachedThreadsMap.end())
        change(*cached);
    if (m_thread && m_thread->threadID == threadID) {
        Thread next = *m_thread;
        change(next);
        setThread(std::move(next));
    }
}

bool ChatViewModel::knowsThread(const QString& threadID) const
{
    return (m_thread && m_thread->threadID == threadID) || m_cachedThreadsMap.contains(threadID);
}

std::optional<Thread> ChatViewModel::lookupThread(const QString& threadID) const
{
    if (m_thread && m_thread->threadID == threadID)
        return m_thread;
    return cachedThread(threadID);
}

bool ChatViewModel::hasActiveStreamState(const std::optional<Thread>& thread)
{
    if (!thread)
        return false;
    if (thread->isReceivingStream)
        return true;
    switch (thread->messageProcessingStatus) {
    case MessageProcessingStatus::sendMessage:
    case MessageProcessingStatus::startStream:
    case MessageProcessingStatus::streamMessage:
        return true;
    default:
        break;
    }
    return !thread->streamingContent.isEmpty() || !thread->streamingBuffer.isEmpty()
        || !thread->reasoningContent.isEmpty() || !thread->reasoningBuffer.isEmpty()
        || !thread->reasoningShowing.isEmpty();
}

void ChatViewModel::handleStartStream(const QString& threadID)
{
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (submission->submissionID())
        submission->bindThreadID(*submission->submissionID(), threadID);
    if (m_thread && m_thread->threadID == threadID)
        setIncomingMessage({});
    streamPresenter().beginStream(threadID, isAtBottom());
    changeThreadCopies(threadID, [](Thread& t) {
        t.messageProcessingStatus = MessageProcessingStatus::startStream;
        t.isReceivingStream = true;
        t.incomingMessage.clear();
        t.streamingContent.clear();
        t.reasoningContent.clear();
        t.reasoningShowing.clear();
        t.streamingBuffer.clear();
        t.reasoningBuffer.clear();
    });
    confirmSentUserMessage(ChatThreadModuleRuntimeStateStore::runtimeState(this), lookupThread(threadID));
}

void ChatViewModel::handleStreamContent(const QString& threadID, const QString& type, const QJsonObject& event,
                                        const std::optional<QString>& content)
{
    if (!knowsThread(threadID))
        return;
    if (type == QLatin1String("content")) {
        streamPresenter().appendContentChunk(threadID, content);
    } else if (type == QLatin1String("reasoning_content")) {
        streamPresenter().appendReasoningChunk(threadID, content);
    } else if (type == QLatin1String("tools_call")) {
        applyStreamTaskEvent(threadID, event);
        // Only the open thread is reloaded: a reload publishes its thread as the open one, and a
        // background thread's tool call must not take the user's chat away.
        if (m_thread && m_thread->threadID == threadID)
            reloadThread(threadID, true);
    } else if (const std::optional<CreateContentStatus> status = toolStatus(type)) {
        applyStreamTaskEvent(threadID, event);
        setCreateContentStatus(*status);
        setCreateContentStatus(threadID, *status);
    } else {
        applyStreamTaskEvent(threadID, event);
    }
}

void ChatViewModel::setCreateContentStatus(const QString& threadID, CreateContentStatus status)
{
    changeThreadCopies(threadID, [status](Thread& t) { t.createContentStatus = status; });
}

void ChatViewModel::applyStreamTaskEvent(const QString& threadID, const QJsonObject& event)
{
    // Copies of a thread share one builder; an event is folded into each builder once.
    TaskSummaryBuilder* folded = nullptr;
    changeThreadCopies(threadID, [&](Thread& t) {
        if (t.taskSummaryBuilder && t.taskSummaryBuilder.get() != folded) {
            t.taskSummaryBuilder->processEvent(event);
            folded = t.taskSummaryBuilder.get();
        }
    });
}

void ChatViewModel::handleUpdateThread(const QJsonObject& payload)
{
    const std::optional<QString> threadID = stringField(payload, QStringLiteral("thread_id"));
    const std::optional<QString> type = stringField(payload, QStringLiteral("type"));
    if (!threadID || !type)
        return;
    changeThreadCopies(*threadID, [&](Thread& t) { t.type = *type; });
    if (currentThread && currentThread->threadID == *threadID)
        currentThread->type = *type;
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies())
        return;
    const QString trimmed = threadID->trimmed();
    if (trimmed.isEmpty())
        return;
    ConversationThreadLocalMetadataUpdate update;
    update.threadID = ConversationThreadID(trimmed);
    update.kind = conversationThreadKindFromString(*type).value_or(ConversationThreadKind::unknown);
    update.updatedAt = now();
    QCoro::Task<> task = applyLocalMetadataUpdate(QPointer<ChatViewModel>(this), *state->dependencies(), update);
    Q_UNUSED(task) // runs detached; it holds the chat weakly and reports nothing
}

void ChatViewModel::handleThreadCancelled(const QString& threadID)
{
    resetStreamAccumulator(threadID);
    changeThreadCopies(threadID, [](Thread& t) {
        t.isReceivingStream = false;
        t.isTaskExecuting = false;
        t.messageProcessingStatus = MessageProcessingStatus::waitaction;
        t.streamingContent.clear();
        t.reasoningContent.clear();
        t.reasoningShowing.clear();
        t.streamingBuffer.clear();
        t.reasoningBuffer.clear();
        t.createContentStatus = CreateContentStatus::content;
    });
    ChatSubmissionStateStore::state(this)->finishMatching(threadID);
    ChatThreadModuleRuntimeStateStore::runtimeState(this)->scheduleMessageSync(threadID);
    m_cachedThreadsMap.remove(threadID);
    resetWorkspaceAutomation(threadID);
}

void ChatViewModel::handleStreamError(const QString& message)
{
    if (userStoppedStream) {
        userStoppedStream = false;
        return;
    }
    writeLine(QStringLiteral("stream error: ") + message);
    // A reply that failed never ends its stream: without this the send would wait for ever.
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (submission->phase() == ChatSubmissionState::Phase::idle)
        return;
    std::optional<QString> threadID = submission->activeThreadID();
    if (!threadID && m_thread)
        threadID = m_thread->threadID;
    //: 暂时无法生成回复，请重试
    abandonWaitingSubmission(threadID, tr("The reply could not be generated. Please try again."));
}

void ChatViewModel::abandonWaitingSubmission(const std::optional<QString>& threadID, const QString& errorText)
{
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (submission->phase() == ChatSubmissionState::Phase::idle)
        return;
    if (threadID && !threadID->isEmpty()) {
        resetStreamAccumulator(*threadID);
        changeThreadCopies(*threadID, [](Thread& t) {
            t.isReceivingStream = false;
            t.messageProcessingStatus = MessageProcessingStatus::waitaction;
            t.streamingContent.clear();
            t.streamingBuffer.clear();
            t.reasoningContent.clear();
            t.reasoningShowing.clear();
            t.reasoningBuffer.clear();
            t.createContentStatus = CreateContentStatus::content;
        });
    }
    submission->finish();
    setCreateContentStatus(CreateContentStatus::content);
    setErrorMessage(errorText);
}

void ChatViewModel::handleCreateTask(const QJsonObject& payload)
{
    const std::optional<QString> threadID = stringField(payload, QStringLiteral("thread_id"));
    const std::optional<QString> taskID = stringField(payload, QStringLiteral("task_id"));
    const std::optional<QJsonObject> event = objectField(payload, QStringLiteral("event"));
    if (!threadID || !taskID || !event) {
        writeLine(QStringLiteral("Invalid create-task stream event"));
        return;
    }
    auto builder = std::make_shared<TaskSummaryBuilder>(*taskID);
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (submission->submissionID())
        submission->bindThreadID(*submission->submissionID(), *threadID);
    bool folded = false;
    changeThreadCopies(*threadID, [&](Thread& t) {
        t.taskSummaryBuilder = builder;
        if (!folded) {
            builder->processEvent(*event);
            folded = true;
        }
    });
}

void ChatViewModel::handleStartTask(const QJsonObject& payload)
{
    const std::optional<QString> threadID = stringField(payload, QStringLiteral("thread_id"));
    const std::optional<QJsonObject> event = objectField(payload, QStringLiteral("event"));
    if (!threadID || !event) {
        writeLine(QStringLiteral("Invalid start-task stream event"));
        return;
    }
    applyStreamTaskEvent(*threadID, *event);
}

void ChatViewModel::handleEndTask(const QJsonObject& payload)
{
    const std::optional<QString> threadID = stringField(payload, QStringLiteral("thread_id"));
    const std::optional<QJsonObject> event = objectField(payload, QStringLiteral("event"));
    if (!threadID || !event) {
        writeLine(QStringLiteral("Invalid end-task stream event"));
        return;
    }
    TaskSummaryBuilder* folded = nullptr;
    changeThreadCopies(*threadID, [&](Thread& t) {
        if (t.taskSummaryBuilder && t.taskSummaryBuilder.get() != folded) {
            t.taskSummaryBuilder->processEvent(*event);
            folded = t.taskSummaryBuilder.get();
        }
        t.isTaskExecuting = false;
    });
    QPointer<ChatViewModel> self(this);
    const QString id = *threadID;
    QTimer::singleShot(0, this, [self, id]() {
        if (self)
            self->continueWorkspaceAutomation(id);
    });
    ChatSubmissionStateStore::state(this)->finishMatching(*threadID);
    ChatThreadModuleRuntimeStateStore::runtimeState(this)->scheduleMessageSync(*threadID);
}

void ChatViewModel::handleThreadNameCreated(const QJsonObject& payload)
{
    const std::optional<QString> threadID = stringField(payload, QStringLiteral("thread_id"));
    const std::optional<QString> name = stringField(payload, QStringLiteral("thread_name"));
    if (!threadID || !name || name->isEmpty()) {
        writeLine(QStringLiteral("Invalid thread-name stream event"));
        return;
    }
    changeThreadCopies(*threadID, [&](Thread& t) { t.name = *name; });
    const QDateTime at = now();
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies())
        return;
    const QString trimmed = threadID->trimmed();
    if (trimmed.isEmpty())
        return;
    ConversationThreadLocalMetadataUpdate update;
    update.threadID = ConversationThreadID(trimmed);
    update.name = *name;
    update.updatedAt = at;
    QCoro::Task<> task = applyLocalMetadataUpdate(QPointer<ChatViewModel>(this), *state->dependencies(), update);
    Q_UNUSED(task) // runs detached; it holds the chat weakly and reports nothing
}

// Presentation.

StreamScheduler& ChatViewModel::scheduler()
{
    if (!m_streamScheduler) {
        m_ownedStreamScheduler = std::make_shared<QtStreamScheduler>();
        m_streamScheduler = m_ownedStreamScheduler.get();
    }
    return *m_streamScheduler;
}

ChatStreamPresenter& ChatViewModel::streamPresenter()
{
    if (!m_streamPresenter) {
        scheduler();
        m_streamHost = std::make_shared<ChatViewModelStreamHost>(this);
        m_streamPresenter = std::make_shared<ChatStreamPresenter>(this, m_streamHost.get(), m_streamScheduler);
    }
    return *m_streamPresenter;
}

void ChatViewModel::setStreamScheduler(StreamScheduler* scheduler)
{
    m_streamScheduler = scheduler;
    m_streamPresenter.reset();
}

void ChatViewModel::setStreamViewportAtBottom(bool atBottom)
{
    streamPresenter().setViewportAtBottom(atBottom);
}

void ChatViewModel::setStreamUserInteracting(bool interacting)
{
    streamPresenter().setUserInteracting(interacting);
}

void ChatViewModel::resetStreamAccumulator(const QString& threadID)
{
    streamPresenter().resetAccumulator(threadID);
}

} // namespace velmor
