#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"
#include "features/models/domain/ModelSelection.h"
#include "features/models/presentation/ModelModuleCoordinator.h"
#include "platform/UserDefaults.h"

namespace velmor {

namespace {

enum ModelChoiceKind { adoptFromMessage = 0, restoreLast = 1, pickDefault = 2 };

} // namespace

void ChatViewModel::adoptMessageModel(QString modelID, Message message)
{
    QCoro::Task<> task = runModelChoice(QPointer<ChatViewModel>(this), ++m_modelChoiceGeneration, adoptFromMessage,
                                        std::move(modelID), std::move(message));
    Q_UNUSED(task)
}

void ChatViewModel::restoreLastSelectedModel(QString modelID)
{
    QCoro::Task<> task = runModelChoice(QPointer<ChatViewModel>(this), ++m_modelChoiceGeneration, restoreLast,
                                        std::move(modelID), std::nullopt);
    Q_UNUSED(task)
}

void ChatViewModel::selectDefaultModel()
{
    QCoro::Task<> task =
        runModelChoice(QPointer<ChatViewModel>(this), ++m_modelChoiceGeneration, pickDefault, QString(), std::nullopt);
    Q_UNUSED(task)
}

QCoro::Task<> ChatViewModel::runModelChoice(QPointer<ChatViewModel> self, quint64 generation, int kind, QString modelID,
                                            std::optional<Message> message)
{
    if (!self)
        co_return;
    // A later choice (another thread opened, a new chat) owns the model from then on.
    const auto superseded = [&] { return !self || self->m_modelChoiceGeneration != generation; };
    QPointer<ModelModuleCoordinator> coordinator = self->modelModuleCoordinator;
    std::optional<Model> found;
    if (self->modelLookup) {
        QCoro::Task<std::optional<Model>> lookup =
            self->modelLookup(kind == pickDefault ? std::nullopt : std::optional<QString>(modelID));
        found = co_await lookup;
    } else if (coordinator) {
        if (kind == pickDefault) {
            QCoro::Task<std::optional<Model>> lookup = coordinator->defaultModel();
            found = co_await lookup;
        } else {
            QCoro::Task<std::optional<Model>> lookup = coordinator->model(modelID);
            found = co_await lookup;
        }
    }
    if (superseded())
        co_return;
    if (kind == pickDefault) {
        const Model chosen = found.value_or(Model::builtInFallback());
        self->setSelectedModel(chosen);
        self->userDefaults().setString(lastModelIDKey, chosen.modelID);
        co_return;
    }
    if (!found) {
        if (kind == adoptFromMessage)
            self->setErrorMessage(QStringLiteral("No local model found: ") + modelID);
        co_return;
    }
    Model chosen = *found;
    if (kind == adoptFromMessage) {
        const std::optional<QString> effort =
            message && message->reasoning ? std::optional<QString>(message->reasoning->effort) : std::nullopt;
        chosen.selectedReasoningEffort = chosen.matchingReasoningEffort(effort);
        chosen.selectedVerbosity = chosen.matchingVerbosity(message ? message->verbosity : std::nullopt);
        self->setSelectedModel(chosen);
        co_return;
    }
    self->setSelectedModel(chosen);
    const std::optional<QByteArray> stored = self->userDefaults().data(lastModelDataKey);
    if (!stored)
        co_return;
    try {
        const ModelSelection selection = ModelSelection::fromJsonText(*stored);
        chosen.selectedReasoningEffort = chosen.matchingReasoningEffort(selection.selectreasoningEffort);
        chosen.selectedVerbosity = chosen.matchingVerbosity(selection.selectVerbosity);
        self->setSelectedModel(chosen);
    } catch (...) {
        // Undecodable: the model keeps the options it came with.
    }
}

void ChatViewModel::resetForThreadSwitch()
{
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    state->cancelTasks();
    ChatThreadSupplementalRuntime::runtime(this)->cancelAll();
    state->messageCursor.reset();
    // A model lookup still running for the thread being left must not land on the next one.
    ++m_modelChoiceGeneration;
    setStreamingContent(QString());
    setReasoningContent(QString());
    setIncomingMessage(QString());
    setCreateContentStatus(CreateContentStatus::content);
    setThread(std::nullopt);
    currentThread.reset();
    setHasMore(true);
    setIsLoadingMore(false);
    setIsLoadingThreadTasks(false);
    setIsUploadingAttachments(false);
    setIsMutatingShareLink(false);
    setFavoriteMessageBusyKeys({});
}

} // namespace velmor
