// The end of a reply: the streamed text becomes the assistant message of its thread, which is
// stored locally and handed to the workspace automation; the service's own copy of the reply
// replaces it when it arrives.
#include "features/chat/presentation/ChatViewModel.h"

#include "backend/ServerDate.h"
#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/sending/ReplyDirectiveRules.h"
#include "features/chat/stream/ChatStreamPresenter.h"
#include "features/replytext/domain/ReplyDirectives.h"
#include "platform/Error.h"

namespace velmor {

void confirmSentUserMessage(const std::shared_ptr<ChatThreadModuleRuntimeState>& state,
                            const std::optional<Thread>& thread);

namespace {

Message streamedAssistantMessage(const MessageStreamingEvent::EndStream& end, const std::optional<QString>& model,
                                 const QString& content, const QString& reasoning, const QDateTime& at)
{
    Message message;
    message.id = end.messageID;
    message.messageID = end.messageID;
    message.threadID = end.threadID;
    message.sender = MessageSender::assistant;
    message.model = model;
    ContentPart text(ContentPart::ContentType::text);
    text.text = stripSearchDirectiveLines(content);
    text.wrapper = content;
    message.content = {text};
    if (end.reasoningEffort)
        message.reasoning = ReasoningPart{*end.reasoningEffort, {reasoning, QStringLiteral("summary_text")}};
    message.verbosity = end.verbosity;
    message.type = QStringLiteral("text");
    message.timestamp = formatServerDate(at);
    message.createdAt = at;
    return message;
}

Message serviceAssistantMessage(const MessageResponse& response, const QDateTime& now)
{
    Message message;
    message.id = *response.messageID;
    message.messageID = response.messageID;
    message.threadID = response.threadID;
    const std::optional<MessageSender> sender = messageSenderFromString(response.sender);
    message.sender = sender.value_or(MessageSender::assistant);
    message.model = response.model;
    QList<ContentPart> parts;
    for (const ContentPartResponse& part : response.content) {
        if (std::optional<ContentPart> mapped = ContentPart::fromResponse(part))
            parts.append(std::move(*mapped));
    }
    message.content = stripSearchDirectivesFromParts(parts);
    if (response.reasoning)
        message.reasoning = ReasoningPart{response.reasoning->effort,
                                          {response.reasoning->summary.text, response.reasoning->summary.type}};
    message.verbosity = response.verbosity;
    message.type = response.type;
    const QDateTime createdAt = parseServerDate(response.timestamp, false).value_or(now);
    message.createdAt = createdAt;
    message.timestamp = formatServerDate(createdAt);
    return message;
}

} // namespace

void ChatViewModel::handleEndStream(const MessageStreamingEvent::EndStream& end)
{
    const QString& threadID = end.threadID;
    const std::optional<QString> model =
        end.model ? end.model : (m_selectedModel ? std::optional<QString>(m_selectedModel->name) : std::nullopt);
    const std::optional<ChatStreamPresentationSnapshot> streamed = streamPresenter().accumulatedText(threadID);

    std::optional<Thread> finalThread = lookupThread(threadID);
    if (finalThread) {
        if (streamed) {
            finalThread->streamingContent = streamed->content;
            finalThread->reasoningContent = streamed->reasoning;
            finalThread->reasoningShowing = streamed->reasoning;
        } else {
            finalThread->streamingContent += finalThread->streamingBuffer;
            finalThread->reasoningContent += finalThread->reasoningBuffer;
            finalThread->reasoningShowing = finalThread->reasoningContent;
        }
        finalThread->streamingBuffer.clear();
        finalThread->reasoningBuffer.clear();
        if (end.threadName)
            finalThread->name = *end.threadName;
    }

    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    confirmSentUserMessage(state, finalThread);
    std::optional<QList<Message>> messages;
    if (end.status == QLatin1String("incomplete")) {
        m_cachedThreadsMap.remove(threadID);
        if (m_thread && m_thread->threadID == threadID) {
            Thread next = *m_thread;
            //: The reply broke off; the service could not finish it.
            next.errorMessage = tr("Velmor can't generate a response right now. Please try again later.");
            setThread(std::move(next));
        }
    } else if (finalThread && state->dependencies()) {
        const QDateTime at = now();
        Message message = streamedAssistantMessage(end, model, finalThread->streamingContent,
                                                   finalThread->reasoningContent, at);
        messages = mergeMessageIntoThread(message, threadID);
        //: 无法保存助手回复
        startAssistantMessageSave(message, threadID, tr("Unable to save the assistant response."));
        m_cachedThreadsMap.remove(threadID);
        const bool onScreen = m_thread && m_thread->threadID == threadID && isPrimaryChatContentVisible;
        if (!onScreen) {
            QString name = end.threadName.value_or(QString()).trimmed();
            if (name.isEmpty())
                name = finalThread->name.trimmed();
            if (name.isEmpty())
                //: 后台任务
                name = tr("Background task finished");
            setBackgroundTaskAlert(BackgroundTaskAlert{QUuid::createUuid(), threadID, name, at});
        }
        scheduleSearchDirectives(threadID, end.messageID, finalThread->streamingContent);
    }

    changeThreadCopies(threadID, [&](Thread& t) {
        if (messages)
            t.messages = *messages;
        if (end.threadName)
            t.name = *end.threadName;
        t.messageProcessingStatus = MessageProcessingStatus::endStream;
        t.isReceivingStream = false;
        t.streamingContent.clear();
        t.streamingBuffer.clear();
        t.reasoningContent.clear();
        t.reasoningShowing.clear();
        t.reasoningBuffer.clear();
        t.createContentStatus = CreateContentStatus::content;
        t.status = end.status;
    });

    const QString trimmed = threadID.trimmed();
    if (state->dependencies() && !trimmed.isEmpty()) {
        ConversationThreadLocalMetadataUpdate update;
        update.threadID = ConversationThreadID(trimmed);
        update.name = end.threadName;
        update.status = end.status;
        update.updatedAt = now();
        QCoro::Task<> task = applyLocalMetadataUpdate(QPointer<ChatViewModel>(this), *state->dependencies(), update);
        Q_UNUSED(task) // runs detached; it holds the chat weakly and reports nothing
    }
    resetStreamAccumulator(threadID);
    ChatSubmissionStateStore::state(this)->finishMatching(threadID);
    state->scheduleMessageSync(threadID);
}

void ChatViewModel::handleNewAssistantMessage(const MessageResponse& response)
{
    if (!response.threadID || !response.messageID)
        return;
    const QString threadID = *response.threadID;
    if (!knowsThread(threadID))
        return;
    Message message = serviceAssistantMessage(response, now());
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    if (!state->dependencies())
        return;
    confirmSentUserMessage(state, lookupThread(threadID));
    mergeMessageIntoThread(message, threadID);
    //: 无法保存助手消息
    startAssistantMessageSave(message, threadID, tr("Unable to save the assistant message."));
    setCreateContentStatus(threadID, CreateContentStatus::content);
    // Only the assistant may ask for work on this computer; a user or system message that
    // carries instructions is never acted upon.
    if (message.sender == MessageSender::assistant)
        queueComputerUseInstructions(threadID, *response.messageID, message.content);
}

void ChatViewModel::startAssistantMessageSave(Message message, QString threadID, QString errorText)
{
    struct Save {
        static QCoro::Task<> run(QPointer<ChatViewModel> self, Message message, QString threadID, QString errorText)
        {
            if (!self)
                co_return;
            bool failed = false;
            try {
                QCoro::Task<> work = self->persistThreadMessage(std::move(message), threadID, false);
                co_await work;
            } catch (const CancelledError&) {
            } catch (...) {
                failed = true;
            }
            if (failed && self)
                self->setErrorMessage(errorText);
        }
    };
    QCoro::Task<> task = Save::run(QPointer<ChatViewModel>(this), std::move(message), std::move(threadID),
                                   std::move(errorText));
    Q_UNUSED(task) // runs detached; it holds the chat weakly
}

} // namespace velmor
