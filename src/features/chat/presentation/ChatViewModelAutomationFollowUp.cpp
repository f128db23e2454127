// The follow-up message of the automation loop: the thread it answers (on screen, cached or
// loaded), the model of the latest assistant reply, and the hidden user message itself, saved
// locally as pending and written to the socket.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/domain/ClientMessageID.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ThreadMessageMerging.h"
#include "features/documents/domain/TrimmedNonEmpty.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "features/threads/domain/ThreadModuleUseCases.h"
#include "features/models/presentation/ModelModuleCoordinator.h"
#include "platform/Error.h"

namespace velmor {

namespace {

constexpr int automationProjectPageLimit = 30;
constexpr int automationThreadPageLimit = 100;

} // namespace

bool ChatViewModel::automationModelMatches(const Model& model, const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return false;
    return trimmed.compare(model.modelID, Qt::CaseInsensitive) == 0
        || trimmed.compare(model.name, Qt::CaseInsensitive) == 0;
}

std::optional<ChatViewModel::InternalAutomationModelContext>
ChatViewModel::makeInternalAutomationModelContext(const Model& model, const std::optional<Message>& assistantMessage)
{
    InternalAutomationModelContext context;
    context.modelID = model.modelID.trimmed();
    context.modelName = model.name.trimmed();
    if (context.modelID.isEmpty() || context.modelName.isEmpty())
        return std::nullopt;
    std::optional<QString> effort;
    if (assistantMessage && assistantMessage->reasoning)
        effort = trimmedNonEmpty(QStringView(assistantMessage->reasoning->effort));
    if (!effort)
        effort = trimmedNonEmpty(model.selectedReasoningEffort);
    std::optional<QString> verbosity = assistantMessage ? trimmedNonEmpty(assistantMessage->verbosity) : std::nullopt;
    if (!verbosity)
        verbosity = trimmedNonEmpty(model.selectedVerbosity);
    context.reasoningEffort = model.matchingReasoningEffort(effort);
    context.verbosity = model.matchingVerbosity(verbosity);
    return context;
}

std::optional<Message> ChatViewModel::latestAssistantMessage(const Thread& thread)
{
    const QList<Message> messages = thread.messages.value_or(QList<Message>());
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->sender == MessageSender::assistant)
            return *it;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ChatViewModel::automationProjectID(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    const QString trimmed = threadID.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    // Copies first: a returned member would be moved from.
    if (m_thread && m_thread->threadID == trimmed) {
        const std::optional<QString> projectID = trimmedNonEmpty(m_thread->projectID);
        co_return projectID;
    }
    if (const auto cached = m_cachedThreadsMap.constFind(trimmed); cached != m_cachedThreadsMap.constEnd()) {
        const std::optional<QString> projectID = trimmedNonEmpty(cached->projectID);
        co_return projectID;
    }
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies || !dependencies->useCases.conversation.load)
        co_return std::nullopt;
    std::optional<QString> projectID;
    try {
        std::shared_ptr<LoadThreadConversation> load = dependencies->useCases.conversation.load;
        const ThreadConversationSnapshot snapshot =
            co_await load->execute(dependencies->userID, trimmed, automationProjectPageLimit, std::optional<bool>(false));
        projectID = trimmedNonEmpty(snapshot.details.projectID);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    const std::optional<ChatThreadModuleDependencies> now =
        ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
    if (!now || now->userID != dependencies->userID)
        co_return std::nullopt; // another account's thread
    co_return projectID;
}

QCoro::Task<std::optional<Thread>> ChatViewModel::loadThreadForAutomation(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    const QString trimmed = threadID.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    if (m_thread && m_thread->threadID == trimmed) {
        const Thread open = *m_thread;
        co_return open;
    }
    if (const auto cached = m_cachedThreadsMap.constFind(trimmed); cached != m_cachedThreadsMap.constEnd()) {
        const Thread copy = *cached;
        co_return copy;
    }
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies || !dependencies->useCases.conversation.load)
        co_return std::nullopt;
    std::optional<Thread> loaded;
    try {
        std::shared_ptr<LoadThreadConversation> load = dependencies->useCases.conversation.load;
        const ThreadConversationSnapshot snapshot =
            co_await load->execute(dependencies->userID, trimmed, automationThreadPageLimit, std::optional<bool>(false));
        loaded = makeThread(snapshot.details, snapshot.messages.messages);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self || loaded->threadID != trimmed)
        co_return std::nullopt;
    const std::optional<ChatThreadModuleDependencies> now =
        ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
    if (!now || now->userID != dependencies->userID)
        co_return std::nullopt;
    self->cacheThread(*loaded);
    co_return loaded;
}

QCoro::Task<std::optional<ChatViewModel::InternalAutomationModelContext>>
ChatViewModel::automationModelContext(QString threadID)
{
    QPointer<ChatViewModel> self(this);
    QCoro::Task<std::optional<Thread>> load = loadThreadForAutomation(threadID);
    const std::optional<Thread> thread = co_await load;
    if (!self || !thread)
        co_return std::nullopt;
    const std::optional<Message> assistant = latestAssistantMessage(*thread);
    if (!assistant)
        co_return std::nullopt;
    const QString key = assistant->model.value_or(QString()).trimmed();
    if (key.isEmpty())
        co_return std::nullopt;
    std::optional<Model> found;
    if (self->modelLookup) {
        QCoro::Task<std::optional<Model>> lookup = self->modelLookup(key);
        found = co_await lookup;
    } else if (QPointer<ModelModuleCoordinator> coordinator = self->modelModuleCoordinator) {
        QCoro::Task<std::optional<Model>> lookup = coordinator->model(key);
        found = co_await lookup;
    }
    if (!self)
        co_return std::nullopt;
    if (found)
        co_return makeInternalAutomationModelContext(*found, assistant);
    // The catalogue no longer lists it: the chat's own model stands in, but only for the thread
    // on screen, where the user sees which model answers.
    const std::optional<Model> selected = self->m_selectedModel;
    if (selected && self->m_thread && self->m_thread->threadID == threadID && automationModelMatches(*selected, key))
        co_return makeInternalAutomationModelContext(*selected, assistant);
    co_return std::nullopt;
}

QCoro::Task<bool> ChatViewModel::sendInternalAutomationMessage(QString payload, QString threadID,
                                                               std::optional<QString> projectID, QString kind,
                                                               InternalAutomationModelContext context)
{
    QPointer<ChatViewModel> self(this);
    const QString messageID = makeClientMessageID();
    QCoro::Task<std::optional<Thread>> load = loadThreadForAutomation(threadID);
    std::optional<Thread> thread = co_await load;
    if (!self)
        co_return false;
    const QString threadType = thread && thread->type ? *thread->type
                               : projectID            ? QStringLiteral("project")
                                                      : QStringLiteral("message");
    ContentPart part(ContentPart::ContentType::text);
    part.text = QString();
    part.wrapper = payload;
    part.item = kind;
    if (!ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies())
        co_return false;
    if (!thread) {
        //: 无法加载会话以执行工作区自动化
        self->setErrorMessage(tr("Unable to load the chat for workspace automation."));
        co_return false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Message message;
    message.id = messageID;
    message.messageID = messageID;
    message.threadID = threadID;
    message.sender = MessageSender::user;
    message.model = context.modelName;
    message.content = {part};
    message.verbosity = context.verbosity;
    message.type = kind;
    message.timestamp = now.toString(Qt::ISODateWithMs);
    message.createdAt = now;
    message.isRead = true;
    message.readAt = now;
    message.stateUpdatedAt = now;
    try {
        QCoro::Task<> save = self->persistThreadMessage(message, threadID, true);
        co_await save;
    } catch (const CancelledError&) {
        co_return false;
    } catch (...) {
        if (self) {
            //: 无法保存工作区自动化上下文
            self->setErrorMessage(tr("Unable to save workspace automation context."));
        }
        co_return false;
    }
    if (!self)
        co_return false;
    // The thread may have changed while the message was saved: start from the chat's newest copy.
    const std::optional<Thread> newest = self->lookupThread(thread->threadID);
    Thread updated = newest ? *newest : *thread;
    QList<Message> messages = updated.messages.value_or(QList<Message>());
    upsertMessage(message, messages);
    updated.messages = messages;
    updated.streamingContent.clear();
    updated.reasoningContent.clear();
    updated.reasoningShowing.clear();
    updated.streamingBuffer.clear();
    updated.reasoningBuffer.clear();
    updated.createContentStatus = CreateContentStatus::content;
    updated.isReceivingStream = true;
    updated.isTaskExecuting = true;
    updated.messageProcessingStatus = MessageProcessingStatus::sendMessage;
    if (self->m_thread && self->m_thread->threadID == updated.threadID)
        self->setThread(updated);
    self->cacheThread(updated);

    SendMessageRequest request;
    request.threadID = threadID;
    request.messageID = messageID;
    request.userMessage = payload;
    request.userWrapper = QString();
    request.model = context.modelID;
    request.modelName = context.modelName;
    request.reasoningEffort = trimmedNonEmpty(context.reasoningEffort);
    request.verbosity = trimmedNonEmpty(context.verbosity);
    request.threadType = threadType;
    request.projectID = projectID;
    request.summaryUpdateInstant = updated.messageMode == MessageMode::task;
    self->m_messageStreamCoordinator->streamService().sendMessage(request);
    co_return true;
}

} // namespace velmor
