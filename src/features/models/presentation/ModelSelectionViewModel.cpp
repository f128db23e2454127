#include "features/models/presentation/ModelSelectionViewModel.h"

#include "platform/Error.h"

namespace velmor {

ModelSelectionViewModel::ModelSelectionViewModel(ModelSelectionUseCases selectionUseCases,
                                                 ModelSelectionPreferencesUseCases selectionPreferencesUseCases,
                                                 ModelSynchronizationCoordinator* synchronizationCoordinator,
                                                 UserIDProvider userIDProvider, QObject* parent)
    : QObject(parent)
    , m_selectionUseCases(std::move(selectionUseCases))
    , m_selectionPreferencesUseCases(std::move(selectionPreferencesUseCases))
    , m_synchronizationCoordinator(synchronizationCoordinator)
    , m_userIDProvider(std::move(userIDProvider))
{
    // Queued: the announcement's sender finishes its own bookkeeping before the reload runs.
    if (synchronizationCoordinator) {
        connect(synchronizationCoordinator, &ModelSynchronizationCoordinator::modelSnapshotDidSynchronize, this,
                [this] { reloadSnapshot(); }, Qt::QueuedConnection);
    }
}

std::optional<QString> ModelSelectionViewModel::currentUserID() const
{
    return ModelSynchronizationCoordinator::trimmedUserID(m_userIDProvider);
}

bool ModelSelectionViewModel::reloadSnapshot()
{
    const std::optional<QString> userID = currentUserID();
    if (!userID) {
        setSnapshot(ModelSelectionSnapshot::empty());
        return true;
    }
    setLoading(true);
    try {
        ModelSelectionSnapshot loaded = m_selectionUseCases.snapshot.execute(*userID);
        setSnapshot(std::move(loaded));
        setErrorMessage(std::nullopt);
    } catch (const std::exception& error) {
        setSnapshot(ModelSelectionSnapshot::empty());
        setErrorMessage(localizedDescription(error));
        setLoading(false);
        return false;
    }
    setLoading(false);
    return true;
}

QCoro::Task<> ModelSelectionViewModel::loadSnapshot()
{
    reloadSnapshot();
    if (!m_snapshot.syncStatus.isStale)
        co_return;
    setRefreshing(true);
    if (m_synchronizationCoordinator)
        m_synchronizationCoordinator->synchronize(false);
    reloadSnapshot();
    setRefreshing(false);
}

QCoro::Task<> ModelSelectionViewModel::refreshModels(bool force)
{
    setRefreshing(true);
    QPointer<ModelSynchronizationCoordinator> coordinator = m_synchronizationCoordinator;
    if (!force) {
        if (coordinator)
            coordinator->synchronize(false);
        reloadSnapshot();
        setRefreshing(false);
        co_return;
    }
    QPointer<ModelSelectionViewModel> self(this);
    std::optional<QString> synchronizationError;
    if (coordinator) {
        if (const std::optional<QString> userID = coordinator->currentUserID()) {
            QCoro::Task<bool> synchronization = coordinator->synchronize(*userID, true);
            const bool succeeded = co_await synchronization;
            if (!self)
                co_return;
            if (!succeeded && coordinator)
                synchronizationError = coordinator->lastErrorMessage();
        } else {
            synchronizationError = coordinator->lastErrorMessage();
        }
    }
    const bool reloaded = reloadSnapshot();
    // A failed synchronisation stays visible over a reload that worked from the local store.
    if (synchronizationError && reloaded)
        setErrorMessage(synchronizationError);
    setRefreshing(false);
}

QCoro::Task<std::optional<LegacyModelExecutionSelection>>
ModelSelectionViewModel::selectBaseModel(ResolvedBaseModel baseModel, std::optional<QString> reasoningEffort,
                                         std::optional<QString> verbosity)
{
    if (baseModel.availability != ModelBaseAvailability::available)
        co_return std::nullopt;
    const std::optional<ModelExecutionSelection> selection = m_selectionUseCases.makeExecutionSelection.execute(
        baseModel.model, baseModel.model.matchingReasoningEffort(reasoningEffort),
        baseModel.model.matchingVerbosity(verbosity));
    if (!selection)
        co_return std::nullopt;
    QCoro::Task<> remember = selectModel(baseModel.model, *selection, std::nullopt);
    co_await remember;
    std::optional<LegacyModelExecutionSelection> picked = result(baseModel.model, *selection);
    co_return picked;
}

QCoro::Task<std::optional<LegacyModelExecutionSelection>>
ModelSelectionViewModel::selectConfiguration(ResolvedModelConfiguration configuration)
{
    if (!configuration.baseModel)
        co_return std::nullopt;
    const std::optional<ModelExecutionSelection> selection =
        m_selectionUseCases.makeExecutionSelection.execute(configuration);
    if (!selection)
        co_return std::nullopt;
    const Model model = *configuration.baseModel;
    QCoro::Task<> remember = selectModel(model, *selection, configuration.configuration.configID);
    co_await remember;
    std::optional<LegacyModelExecutionSelection> picked = result(model, *selection);
    co_return picked;
}

QCoro::Task<std::optional<LegacyModelExecutionSelection>>
ModelSelectionViewModel::selectRecentSelection(ResolvedRecentModelSelection recent)
{
    if (!recent.baseModel)
        co_return std::nullopt;
    const std::optional<ModelExecutionSelection> selection = m_selectionUseCases.makeExecutionSelection.execute(recent);
    if (!selection)
        co_return std::nullopt;
    const Model model = *recent.baseModel;
    QCoro::Task<> remember = selectModel(model, *selection, recent.recentSelection.sourceConfigurationID);
    co_await remember;
    std::optional<LegacyModelExecutionSelection> picked = result(model, *selection);
    co_return picked;
}

QCoro::Task<> ModelSelectionViewModel::selectModel(Model model, ModelExecutionSelection selection,
                                                   std::optional<QString> sourceConfigurationID)
{
    const std::optional<QString> userID = currentUserID();
    if (!userID)
        co_return;
    RecordRecentModelSelectionInput input;
    input.userID = *userID;
    input.baseModelID = model.modelID;
    input.baseModelName = model.name;
    input.baseModelDescription = model.description;
    input.sourceConfigurationID = sourceConfigurationID;
    input.reasoningEffort = model.matchingReasoningEffort(selection.reasoningEffort);
    input.verbosity = model.matchingVerbosity(selection.verbosity);

    QPointer<ModelSelectionViewModel> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<RecentModelSelection> recording = m_selectionPreferencesUseCases.record.execute(std::move(input));
        co_await recording;
    } catch (const std::exception& error) {
        failure = localizedDescription(error);
    }
    if (!self)
        co_return;
    if (failure) {
        setErrorMessage(failure);
        co_return;
    }
    reloadSnapshot();
}

QCoro::Task<> ModelSelectionViewModel::removeRecentSelection(QString localID)
{
    const std::optional<QString> userID = currentUserID();
    if (!userID)
        co_return;
    QPointer<ModelSelectionViewModel> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<> removal = m_selectionPreferencesUseCases.remove.execute(localID, *userID);
        co_await removal;
    } catch (const std::exception& error) {
        failure = localizedDescription(error);
    }
    if (!self)
        co_return;
    if (failure) {
        setErrorMessage(failure);
        co_return;
    }
    reloadSnapshot();
}

LegacyModelExecutionSelection ModelSelectionViewModel::result(const Model& model,
                                                              const ModelExecutionSelection& selection)
{
    LegacyModelExecutionSelection picked {model, selection};
    picked.model.selectedReasoningEffort = model.matchingReasoningEffort(selection.reasoningEffort);
    picked.model.selectedVerbosity = model.matchingVerbosity(selection.verbosity);
    return picked;
}

void ModelSelectionViewModel::setSnapshot(ModelSelectionSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
}

void ModelSelectionViewModel::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged(value);
}

void ModelSelectionViewModel::setRefreshing(bool value)
{
    if (m_isRefreshing == value)
        return;
    m_isRefreshing = value;
    emit isRefreshingChanged(value);
}

void ModelSelectionViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace velmor
