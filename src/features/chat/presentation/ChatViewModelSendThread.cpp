#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ThreadMessageMerging.h"
#include "features/documents/domain/TrimmedNonEmpty.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "features/threads/domain/ThreadModuleUseCases.h"
#include "platform/Error.h"

#include <QTextStream>

namespace velmor {

namespace {

bool sameUser(ChatViewModel* chat, const QString& userID)
{
    const std::optional<ChatThreadModuleDependencies> now = ChatThreadModuleRuntimeStateStore::runtimeState(chat)->dependencies();
    return now && now->userID == userID;
}

} // namespace

std::pair<QString, std::optional<QString>> ChatViewModel::threadTypeAndProjectID() const
{
    if (m_event)
        return {QStringLiteral("event"), m_event->id};
    if (m_project)
        return {QStringLiteral("project"), m_project->id};
    return {QStringLiteral("message"), std::nullopt};
}

QCoro::Task<bool> ChatViewModel::saveOutgoingUserMessage(QString threadID, QString messageID, QString text,
                                                         QString wrapper)
{
    if (text.trimmed().isEmpty())
        co_return true; // an attachment-only send has nothing of its own to keep
    QPointer<ChatViewModel> self(this);
    Message message;
    message.id = messageID;
    message.messageID = messageID;
    message.threadID = threadID;
    message.sender = MessageSender::user;
    ContentPart part(ContentPart::ContentType::text);
    part.text = text;
    part.wrapper = wrapper;
    message.content = {part};
    message.createdAt = QDateTime::currentDateTimeUtc();

    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies)
        co_return false;
    bool saved = true;
    try {
        if (dependencies->userID.trimmed().isEmpty() || threadID.trimmed().isEmpty())
            throw CancelledError();
        QCoro::Task<> work = persistThreadMessage(message, threadID, true);
        co_await work;
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return false;
    if (!saved) {
        if (!sameUser(self.data(), dependencies->userID))
            co_return false;
        //: 无法保存消息，请重试
        self->setErrorMessage(tr("Unable to save the message. Please try again."));
        co_return false;
    }
    if (!sameUser(self.data(), dependencies->userID))
        co_return false;
    if (self->m_thread && self->m_thread->threadID == threadID) {
        Thread next = *self->m_thread;
        QList<Message> messages = next.messages.value_or(QList<Message>());
        upsertMessage(message, messages);
        next.messages = messages;
        next.messageID = messageID;
        self->setThread(std::move(next));
    }
    co_return true;
}

void ChatViewModel::markThreadAwaitingReply(MessageMode mode)
{
    if (!m_thread)
        return;
    Thread next = *m_thread;
    next.messageProcessingStatus = MessageProcessingStatus::sendMessage;
    next.isReceivingStream = true;
    next.isTaskExecuting = true;
    next.streamingContent.clear();
    next.reasoningContent.clear();
    next.createContentStatus = CreateContentStatus::content;
    next.messageMode = mode;
    setThread(std::move(next));
}

void ChatViewModel::writeSendFrame(const Model& model, const PreparedOutgoingPayload& payload,
                                   const QString& targetThreadID, const std::optional<QString>& messageID,
                                   const QString& threadType, const std::optional<QString>& projectID, MessageMode mode,
                                   bool clearsComposer)
{
    if (clearsComposer)
        setIncomingMessage(QString());
    if (m_thread && m_thread->threadID == targetThreadID) {
        markThreadAwaitingReply(mode);
        cacheThread(*m_thread);
    } else if (auto cached = m_cachedThreadsMap.find(targetThreadID); cached != m_cachedThreadsMap.end()) {
        // The user moved on while the message was saved: the cached copy waits for the reply.
        cached->messageProcessingStatus = MessageProcessingStatus::sendMessage;
        cached->isReceivingStream = true;
        cached->isTaskExecuting = true;
        cached->messageMode = mode;
    }
    SendMessageRequest request;
    request.model = model.modelID;
    request.modelName = model.name;
    request.threadID = targetThreadID;
    request.userMessage = payload.userMessagePayload;
    request.userWrapper = payload.userWrapper;
    request.summaryUpdateInstant = mode == MessageMode::task;
    request.reasoningEffort = trimmedNonEmpty(model.matchingReasoningEffort(model.selectedReasoningEffort));
    request.verbosity = trimmedNonEmpty(model.matchingVerbosity(model.selectedVerbosity));
    request.threadType = threadType;
    request.projectID = projectID;
    request.messageID = messageID;
    m_messageStreamCoordinator->streamService().sendMessage(request);
}

QCoro::Task<> ChatViewModel::sendToThread(Thread thread, Model model, PreparedOutgoingPayload payload, QString messageID,
                                          QString threadType, std::optional<QString> projectID, MessageMode mode,
                                          bool clearsComposer, QUuid submissionID)
{
    QPointer<ChatViewModel> self(this);
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (!submission->isCurrentSubmission(submissionID))
        co_return;
    const QString target = thread.threadID;
    submission->bindThreadID(submissionID, target);
    QCoro::Task<bool> save = saveOutgoingUserMessage(target, messageID, payload.visibleUserText,
                                                     payload.userMessagePayload);
    const bool mayGoOn = co_await save;
    if (!self)
        co_return;
    if (!mayGoOn) {
        // The failure (if any) is already shown; the send must not stay open.
        self->finishSubmission(target, std::nullopt);
        co_return;
    }
    if (!submission->isCurrentSubmission(submissionID))
        co_return;
    if (self->m_thread && self->m_thread->threadID == target) {
        // The local save set the thread's working message to the one just stored.
        const std::optional<QString> frameMessageID = self->m_thread->messageID;
        self->writeSendFrame(model, payload, target, frameMessageID, threadType, projectID, mode, clearsComposer);
        co_return;
    }
    // Another thread was opened while the message was saved. The message is stored for the target
    // thread and the submission is bound to it, so it still goes there rather than waiting forever.
    const std::optional<QString> frameMessageID =
        payload.visibleUserText.trimmed().isEmpty() ? thread.messageID : std::optional<QString>(messageID);
    self->writeSendFrame(model, payload, target, frameMessageID, threadType, projectID, mode, false);
}

QCoro::Task<> ChatViewModel::createThreadAndSend(Model model, PreparedOutgoingPayload payload, QString messageID,
                                                 QString threadType, std::optional<QString> projectID, MessageMode mode,
                                                 bool clearsComposer, QUuid submissionID)
{
    QPointer<ChatViewModel> self(this);
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (!submission->isCurrentSubmission(submissionID))
        co_return;
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    //: 无法创建会话，请重试
    const QString failureText = tr("Unable to create the chat. Please try again.");
    if (!dependencies || !dependencies->useCases.management.create) {
        // Without the thread module nothing can be created: say so instead of waiting forever.
        finishSubmission(std::nullopt, failureText);
        co_return;
    }
    CreateConversationThreadInput input;
    input.llmProvider = model.provider;
    input.modelID = model.modelID;
    input.name = QStringLiteral("New Thread");
    input.kind = conversationThreadKindFromString(threadType).value_or(ConversationThreadKind::unknown);
    input.projectID = projectID;
    input.isRealtimeActive = false;

    std::optional<Thread> created;
    bool cancelled = false;
    try {
        std::shared_ptr<CreateConversationThread> create = dependencies->useCases.management.create;
        QCoro::Task<ConversationThreadDetails> work = create->execute(dependencies->userID, input);
        const ConversationThreadDetails details = co_await work;
        if (self && submission->isCurrentSubmission(submissionID) && sameUser(self.data(), dependencies->userID))
            created = makeThread(details, {});
        else
            cancelled = true;
    } catch (const CancelledError&) {
        cancelled = true;
    } catch (...) {
    }
    if (!self || cancelled)
        co_return;
    if (!created) {
        if (!submission->isCurrentSubmission(submissionID))
            co_return;
        self->finishSubmission(std::nullopt, failureText);
        co_return;
    }
    const QString target = created->threadID;
    self->setThread(*created);
    self->resetWorkspaceAutomation(target);
    submission->bindThreadID(submissionID, target);
    QCoro::Task<bool> save =
        self->saveOutgoingUserMessage(target, messageID, payload.visibleUserText, payload.userMessagePayload);
    const bool mayGoOn = co_await save;
    if (!self)
        co_return;
    if (!mayGoOn) {
        self->finishSubmission(target, std::nullopt);
        co_return;
    }
    if (!submission->isCurrentSubmission(submissionID))
        co_return;
    const bool stillOpen = self->m_thread && self->m_thread->threadID == target;
    if (!stillOpen)
        self->cacheThread(*created);
    self->writeSendFrame(model, payload, target, messageID, threadType, projectID, mode, stillOpen && clearsComposer);
}

} // namespace velmor
