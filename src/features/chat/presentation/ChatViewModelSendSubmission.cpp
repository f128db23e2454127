#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/domain/ClientMessageID.h"
#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "features/tasks/domain/TaskSummaryBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmor {

namespace {

QString generationToolInstruction(const QString& tool, const QString& medium)
{
    const QString quoted = u'"' + tool + u'"';
    QString text;
    text.reserve(672);
    text += QStringLiteral("You are assisting the user with ") + medium + QStringLiteral(" generation.\n\n");
    text += QStringLiteral("IMPORTANT INSTRUCTIONS:\n");
    text += QStringLiteral("1. The user has selected ") + quoted + QStringLiteral(" as their preferred ") + medium
        + QStringLiteral(" generation tool.\n");
    text += QStringLiteral("2. If the user's prompt does NOT explicitly specify a different ") + medium
        + QStringLiteral(" generation tool, you MUST use ") + quoted + QStringLiteral(" to generate the ") + medium
        + QStringLiteral(".\n");
    text += QStringLiteral("3. If the user explicitly requests a different ") + medium
        + QStringLiteral(" generation tool by name, respect their explicit choice.\n");
    text += QStringLiteral("4. If the user's request is ambiguous about which tool to use, default to ") + quoted
        + QStringLiteral(".\n");
    text += QStringLiteral("5. Focus on understanding the user's creative intent and translating it into an effective ")
        + medium + QStringLiteral(" prompt.\n\n");
    text += QStringLiteral("TOOL SELECTION PRIORITY:\n");
    text += QStringLiteral("- User's explicit mention of a specific tool > User's pre-selected tool (") + quoted
        + QStringLiteral(")");
    return text;
}

// The names the instruction gives the tools; the picker's labels are shorter.
QString instructionName(ImageGenerationTool tool)
{
    switch (tool) {
    case ImageGenerationTool::nanoBananaPro: return QStringLiteral("Nano Banana Pro");
    case ImageGenerationTool::nanoBanana: return QStringLiteral("Nano Banana");
    case ImageGenerationTool::gptImage: return QStringLiteral("GPT Image(professional)");
    case ImageGenerationTool::gptImageMini: return QStringLiteral("GPT Image Mini(standard)");
    case ImageGenerationTool::imagen4: return QStringLiteral("Imagen 4");
    }
    return {};
}

QString instructionName(VideoGenerationTool tool)
{
    switch (tool) {
    case VideoGenerationTool::veo31: return QStringLiteral("Veo 3.1(professional)");
    case VideoGenerationTool::veo31Fast: return QStringLiteral("Veo 3.1 Fast(standard)");
    }
    return {};
}

QString browserActionPrompt(BrowserChatAction action)
{
    switch (action) {
    case BrowserChatAction::interpretCurrentPage: return QStringLiteral("请解读当前页面。");
    case BrowserChatAction::translateSelection: return QStringLiteral("请翻译当前选中的文本。");
    case BrowserChatAction::interpretSelection: return QStringLiteral("请解读当前选中的文本。");
    }
    return {};
}

} // namespace

QString ChatViewModel::applyGenerationToolInstruction(const QString& text) const
{
    QJsonObject object{{QStringLiteral("user_prompt"), text}};
    const GenerationTool& tool = m_selectedGenerationTool;
    if (const std::optional<ImageGenerationTool> image = tool.imageTool()) {
        object.insert(QStringLiteral("develop_instruction"), generationToolInstruction(instructionName(*image), "image"));
        object.insert(QStringLiteral("tool_type"), QStringLiteral("image"));
        object.insert(QStringLiteral("tool_name"), imageGenerationTool::rawValue(*image));
    } else if (const std::optional<VideoGenerationTool> video = tool.videoTool()) {
        object.insert(QStringLiteral("develop_instruction"), generationToolInstruction(instructionName(*video), "video"));
        object.insert(QStringLiteral("tool_type"), QStringLiteral("video"));
        object.insert(QStringLiteral("tool_name"), videoGenerationTool::rawValue(*video));
    } else {
        return text;
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void ChatViewModel::submitMessage(MessageMode mode)
{
    const QString text = m_incomingMessage.trimmed();
    const bool hasImages = !m_selectedImages.isEmpty();
    const bool hasDocuments = !m_selectedDocuments.isEmpty();
    if (text.isEmpty() && !hasImages && !hasDocuments)
        return;
    const std::optional<QUuid> submissionID = ChatSubmissionStateStore::state(this)->begin();
    if (!submissionID)
        return;
    QCoro::Task<> task = runComposerSend(QPointer<ChatViewModel>(this), text, !text.isEmpty(), hasImages, hasDocuments,
                                         false, mode, *submissionID);
    Q_UNUSED(task)
}

void ChatViewModel::submitGenerationToolMessage(MessageMode mode)
{
    QString text = m_incomingMessage.trimmed();
    const bool hasText = !text.isEmpty();
    const bool hasImages = !m_selectedImages.isEmpty();
    const bool hasDocuments = !m_selectedDocuments.isEmpty();
    if (!hasText && !hasImages && !hasDocuments)
        return;
    const std::optional<QUuid> submissionID = ChatSubmissionStateStore::state(this)->begin();
    if (!submissionID)
        return;
    if (m_selectedGenerationTool.kind() != GenerationTool::Kind::none)
        text = applyGenerationToolInstruction(text);
    setSelectedGenerationTool(GenerationTool::none());
    QCoro::Task<> task = runComposerSend(QPointer<ChatViewModel>(this), text, hasText, hasImages, hasDocuments, true,
                                         mode, *submissionID);
    Q_UNUSED(task)
}

void ChatViewModel::submitQuizCardRequest(const QString& requestText, MessageMode mode)
{
    const QString text = requestText.trimmed();
    const bool hasText = !text.isEmpty();
    const bool hasImages = !m_selectedImages.isEmpty();
    const bool hasDocuments = !m_selectedDocuments.isEmpty();
    if (!hasText && !hasImages && !hasDocuments)
        return;
    const std::optional<QUuid> submissionID = ChatSubmissionStateStore::state(this)->begin();
    if (!submissionID)
        return;
    const QString prompt = buildQuizCardPrompt(hasText ? std::optional<QString>(text) : std::nullopt);
    QCoro::Task<> task =
        runComposerSend(QPointer<ChatViewModel>(this), prompt, hasText, hasImages, hasDocuments, true, mode, *submissionID);
    Q_UNUSED(task)
}

void ChatViewModel::submitBrowserChatAction(const BrowserChatActionRequest& request, MessageMode mode)
{
    const QString displayText = browserChatActionDisplayText(request.action, request.selectedText);
    const std::optional<QUuid> submissionID = ChatSubmissionStateStore::state(this)->begin();
    if (!submissionID)
        return; // a send is running: the action is dropped
    QCoro::Task<> task = runTextPipeline(QPointer<ChatViewModel>(this),
                                         SendTexts{displayText, browserActionPrompt(request.action), QString()},
                                         request.context, mode, false, *submissionID);
    Q_UNUSED(task)
}

QCoro::Task<> ChatViewModel::runComposerSend(QPointer<ChatViewModel> self, QString text, bool hasText, bool hasImages,
                                             bool hasDocuments, bool wrapperIsComposerText, MessageMode mode,
                                             QUuid submissionID)
{
    if (!self || !ChatSubmissionStateStore::state(self.data())->isCurrentSubmission(submissionID))
        co_return;
    if (!hasImages && !hasDocuments) {
        const QString composer = self->m_incomingMessage;
        QCoro::Task<> work = runTextPipeline(self, SendTexts{composer, text, wrapperIsComposerText ? composer : QString()},
                                             std::nullopt, mode, true, submissionID);
        co_await work;
        co_return;
    }
    QCoro::Task<> work = runAttachmentPipeline(self, hasText ? std::optional<QString>(text) : std::nullopt,
                                               wrapperIsComposerText, hasImages, hasDocuments, mode, submissionID);
    co_await work;
}

QCoro::Task<> ChatViewModel::sendDocumentEditMessage(QUuid submissionID, QString text, bool hasText, bool hasImages,
                                                     bool hasDocuments, MessageMode mode, bool embeddedThreadMode,
                                                     QString documentID, QString documentContent, QString selectedText)
{
    QPointer<ChatViewModel> self(this);
    if (!ChatSubmissionStateStore::state(this)->isCurrentSubmission(submissionID))
        co_return;
    if (hasImages || hasDocuments) {
        QCoro::Task<> work = runAttachmentPipeline(self, hasText ? std::optional<QString>(text) : std::nullopt, false,
                                                   hasImages, hasDocuments, mode, submissionID);
        co_await work;
        co_return;
    }
    const QString composer = m_incomingMessage;
    SendTexts texts{composer, text, QString()};
    if (embeddedThreadMode) {
        texts.payload = buildDocumentEditPrompt(documentID, documentContent, selectedText,
                                                hasText ? std::optional<QString>(text) : std::nullopt);
        texts.wrapper = composer;
    }
    QCoro::Task<> work = runTextPipeline(self, texts, std::nullopt, mode, true, submissionID);
    co_await work;
}

QCoro::Task<> ChatViewModel::sendPreparedMessage(QString visibleText, QString payloadText, QString wrapperText,
                                                 MessageMode mode, QUuid submissionID)
{
    QPointer<ChatViewModel> self(this);
    QCoro::Task<> work =
        runTextPipeline(self, SendTexts{visibleText, payloadText, wrapperText}, std::nullopt, mode, false, submissionID);
    co_await work;
}

std::optional<OutgoingBrowserContext> ChatViewModel::captureBrowserContextFor(const QString& visibleText) const
{
    const bool attached = m_browserInputAttachment && m_browserInputAttachment->isEnabled;
    if (!shouldIncludeBrowserContext(visibleText, m_isBrowserPaneVisible, !m_browserViewModel.isNull() || browserContextCapture,
                                     attached)
        || !browserContextCapture)
        return std::nullopt;
    return browserContextCapture();
}

QCoro::Task<> ChatViewModel::runTextPipeline(QPointer<ChatViewModel> self, SendTexts texts,
                                             std::optional<OutgoingBrowserContext> preparedContext, MessageMode mode,
                                             bool clearsComposer, QUuid submissionID)
{
    if (!self)
        co_return;
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(self.data());
    if (!submission->isCurrentSubmission(submissionID))
        co_return;
    const std::optional<Model> model = self->m_selectedModel;
    if (!model) {
        //: 请先选择一个模型
        self->finishSubmission(std::nullopt, tr("Please choose a model first."));
        co_return;
    }
    self->persistSelectedModel(model);
    std::optional<OutgoingBrowserContext> context =
        preparedContext ? preparedContext : self->captureBrowserContextFor(texts.visible);
    const PreparedOutgoingPayload payload = makePreparedOutgoingPayload(texts.visible, texts.payload, texts.wrapper, context);
    if (!self || !submission->isCurrentSubmission(submissionID))
        co_return;
    const auto [threadType, projectID] = self->threadTypeAndProjectID();
    const QString messageID = makeClientMessageID();
    if (self->m_thread) {
        QCoro::Task<> work = self->sendToThread(*self->m_thread, *model, payload, messageID, threadType, projectID, mode,
                                                clearsComposer, submissionID);
        co_await work;
    } else {
        QCoro::Task<> work = self->createThreadAndSend(*model, payload, messageID, threadType, projectID, mode,
                                                       clearsComposer, submissionID);
        co_await work;
    }
    if (self)
        self->recordUsage(*model);
}

QCoro::Task<> ChatViewModel::runAttachmentPipeline(QPointer<ChatViewModel> self, std::optional<QString> text,
                                                   bool wrapperIsComposerText, bool hasImages, bool hasDocuments,
                                                   MessageMode mode, QUuid submissionID)
{
    if (!self)
        co_return;
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(self.data());
    if (!submission->isCurrentSubmission(submissionID))
        co_return;
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
    if (!dependencies) {
        //: 附件上传服务不可用
        self->finishSubmission(std::nullopt, tr("Attachment upload is unavailable. Please try again."));
        co_return;
    }
    const std::optional<Model> model = self->m_selectedModel;
    if (!model) {
        //: 请先选择一个模型
        self->finishSubmission(std::nullopt, tr("Please choose a model first."));
        co_return;
    }
    std::optional<PreparedOutgoingPayload> payload;
    if (text) {
        const QString composer = self->m_incomingMessage;
        const std::optional<OutgoingBrowserContext> context = self->captureBrowserContextFor(composer);
        payload = makePreparedOutgoingPayload(composer, *text, wrapperIsComposerText ? composer : QString(), context);
        if (!submission->isCurrentSubmission(submissionID))
            co_return;
    }
    QCoro::Task<> work =
        self->startAttachmentUpload(payload, *model, *dependencies, hasImages, hasDocuments, mode, submissionID);
    co_await work;
}

void ChatViewModel::stopGenerating()
{
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    if (submission->phase() == ChatSubmissionState::Phase::cancelling) {
        // The cancellation was asked for already and its answer has not come: a second stop must
        // not leave the chat unable to send.
        finishSubmission(submission->activeThreadID(), std::nullopt);
        return;
    }
    const std::optional<QUuid> active = submission->beginCancelling();
    if (m_thread && m_thread->taskSummaryBuilder) {
        const std::optional<TaskInfo>& task = m_thread->taskSummaryBuilder->taskSummary().task;
        if (task && task->id && !task->id->trimmed().isEmpty()) {
            userStoppedStream = true;
            m_messageStreamCoordinator->streamService().cancelThread(m_thread->threadID, *task->id);
            return;
        }
    }
    if (active)
        submission->finish(active);
}

void ChatViewModel::finishSubmission(const std::optional<QString>& threadID, const std::optional<QString>& errorText)
{
    const std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(this);
    const std::optional<QString> waitingThread = threadID ? threadID : submission->activeThreadID();
    submission->finish();
    if (waitingThread && !waitingThread->isEmpty()) {
        const auto release = [](Thread& thread) {
            thread.isReceivingStream = false;
            thread.isTaskExecuting = false;
            thread.messageProcessingStatus = MessageProcessingStatus::waitaction;
        };
        if (auto cached = m_cachedThreadsMap.find(*waitingThread); cached != m_cachedThreadsMap.end())
            release(*cached);
        if (m_thread && m_thread->threadID == *waitingThread) {
            Thread next = *m_thread;
            release(next);
            setThread(std::move(next));
        }
    }
    if (errorText)
        setErrorMessage(errorText);
}

void ChatViewModel::recordUsage(const Model& model)
{
    if (onUsageRecorded)
        onUsageRecorded(model, model.matchingReasoningEffort(model.selectedReasoningEffort),
                        model.matchingVerbosity(model.selectedVerbosity));
}

} // namespace velmor
