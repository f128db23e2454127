#include "features/models/presentation/ModelManagementViewModel.h"

#include "features/models/domain/ModelManagementError.h"
#include "platform/Error.h"

namespace velmor {

ModelManagementViewModel::ModelManagementViewModel(ModelSelectionUseCases selectionUseCases,
                                                   ModelSelectionPreferencesUseCases selectionPreferencesUseCases,
                                                   ModelManagementUseCases managementUseCases,
                                                   ModelSynchronizationCoordinator* synchronizationCoordinator,
                                                   UserIDProvider userIDProvider, QObject* parent)
    : QObject(parent)
    , m_selectionUseCases(std::move(selectionUseCases))
    , m_selectionPreferencesUseCases(std::move(selectionPreferencesUseCases))
    , m_managementUseCases(std::move(managementUseCases))
    , m_synchronizationCoordinator(synchronizationCoordinator)
    , m_userIDProvider(std::move(userIDProvider))
{
    // Queued: the announcement's sender finishes its own bookkeeping before the reload runs.
    if (synchronizationCoordinator) {
        connect(synchronizationCoordinator, &ModelSynchronizationCoordinator::modelSnapshotDidSynchronize, this,
                [this] { reloadSnapshot(); }, Qt::QueuedConnection);
    }
}

std::optional<QString> ModelManagementViewModel::currentUserID() const
{
    return ModelSynchronizationCoordinator::trimmedUserID(m_userIDProvider);
}

bool ModelManagementViewModel::reloadSnapshot()
{
    const std::optional<QString> userID = currentUserID();
    if (!userID) {
        setSnapshot(ModelSelectionSnapshot::empty());
        return false;
    }
    try {
        ModelSelectionSnapshot loaded = m_selectionUseCases.snapshot.execute(*userID);
        setSnapshot(std::move(loaded));
    } catch (const std::exception& error) {
        setSnapshot(ModelSelectionSnapshot::empty());
        setErrorMessage(localizedDescription(error));
        return false;
    }
    // A text from an earlier failure no longer describes what the pages show.
    setErrorMessage(std::nullopt);
    return true;
}

QCoro::Task<> ModelManagementViewModel::load()
{
    reloadSnapshot();
    if (m_snapshot.syncStatus.isStale) {
        QCoro::Task<> refresh = refreshModels();
        co_await refresh;
    }
}

QCoro::Task<> ModelManagementViewModel::refreshModels()
{
    QPointer<ModelManagementViewModel> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    bool succeeded = false;
    std::optional<QString> synchronizationError;
    if (m_synchronizationCoordinator) {
        QPointer<ModelSynchronizationCoordinator> coordinator = m_synchronizationCoordinator;
        if (const std::optional<QString> userID = coordinator->currentUserID()) {
            QCoro::Task<bool> synchronization = coordinator->synchronize(*userID, true);
            succeeded = co_await synchronization;
            if (!self)
                co_return;
        }
        if (!succeeded && coordinator)
            synchronizationError = coordinator->lastErrorMessage();
    }
    reloadSnapshot();
    // A failed synchronisation stays visible over a reload that worked from the local store.
    if (synchronizationError)
        setErrorMessage(synchronizationError);
    setLoading(false);
}

QCoro::Task<> ModelManagementViewModel::runGuardedChange(Change change)
{
    if (m_isMutating)
        co_return;
    QPointer<ModelManagementViewModel> self(this);
    setMutating(true);
    setErrorMessage(std::nullopt);
    std::optional<QString> failure;
    try {
        const std::optional<QString> userID = currentUserID();
        if (!userID)
            throw ModelManagementError::invalidUserID();
        QCoro::Task<> work = change(*userID);
        co_await work;
    } catch (const std::exception& error) {
        failure = localizedDescription(error);
    }
    if (!self)
        co_return;
    reloadSnapshot();
    // The change's own failure outranks whatever the reload had to say.
    if (failure)
        setErrorMessage(failure);
    setMutating(false);
}

QCoro::Task<> ModelManagementViewModel::setModelEnabled(QString modelID, bool isEnabled)
{
    const SetBaseModelEnabledUseCase useCase = m_managementUseCases.setBaseModelEnabled;
    Change change = [useCase, modelID, isEnabled](const QString& userID) {
        return useCase.execute(userID, modelID, isEnabled);
    };
    QCoro::Task<> run = runGuardedChange(std::move(change));
    co_await run;
}

QCoro::Task<> ModelManagementViewModel::setConfigurationEnabled(QString configID, bool isEnabled)
{
    ModelConfigUpdateRequest request;
    request.is_active = isEnabled;
    QCoro::Task<> run = updateConfiguration(std::move(configID), std::move(request));
    co_await run;
}

QCoro::Task<> ModelManagementViewModel::createConfiguration(ModelConfigCreateRequest request)
{
    const CreateModelConfigurationUseCase useCase = m_managementUseCases.createConfiguration;
    Change change = [useCase, request](const QString& userID) { return useCase.execute(userID, request); };
    QCoro::Task<> run = runGuardedChange(std::move(change));
    co_await run;
}

QCoro::Task<> ModelManagementViewModel::updateConfiguration(QString configID, ModelConfigUpdateRequest request)
{
    const UpdateModelConfigurationUseCase useCase = m_managementUseCases.updateConfiguration;
    Change change = [useCase, configID, request](const QString& userID) {
        return useCase.execute(userID, configID, request);
    };
    QCoro::Task<> run = runGuardedChange(std::move(change));
    co_await run;
}

QCoro::Task<> ModelManagementViewModel::deleteConfiguration(QString configID)
{
    const DeleteModelConfigurationUseCase useCase = m_managementUseCases.deleteConfiguration;
    Change change = [useCase, configID](const QString& userID) { return useCase.execute(userID, configID); };
    QCoro::Task<> run = runGuardedChange(std::move(change));
    co_await run;
}

QCoro::Task<> ModelManagementViewModel::removeRecentSelection(QString localID)
{
    const std::optional<QString> userID = currentUserID();
    if (!userID) {
        setErrorMessage(ModelManagementError::invalidUserID().localizedDescription());
        co_return;
    }
    QPointer<ModelManagementViewModel> self(this);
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

void ModelManagementViewModel::setSnapshot(ModelSelectionSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
}

void ModelManagementViewModel::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged(value);
}

void ModelManagementViewModel::setMutating(bool value)
{
    if (m_isMutating == value)
        return;
    m_isMutating = value;
    emit isMutatingChanged(value);
}

void ModelManagementViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace velmor
