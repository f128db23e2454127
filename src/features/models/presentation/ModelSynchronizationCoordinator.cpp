#include "features/models/presentation/ModelSynchronizationCoordinator.h"

#include "platform/Error.h"

#include <QPointer>

namespace velmor {

ModelSynchronizationCoordinator::ModelSynchronizationCoordinator(SynchronizeModelsUseCase synchronizationUseCase,
                                                                 LoadModelSelectionSnapshotUseCase selectionSnapshotUseCase,
                                                                 UserIDProvider userIDProvider, QObject* parent)
    : QObject(parent)
    , m_synchronizationUseCase(std::move(synchronizationUseCase))
    , m_selectionSnapshotUseCase(std::move(selectionSnapshotUseCase))
    , m_userIDProvider(std::move(userIDProvider))
{
}

ModelSynchronizationCoordinator::~ModelSynchronizationCoordinator()
{
    if (m_runningTask)
        *m_runningTask = true;
}

std::optional<QString> ModelSynchronizationCoordinator::trimmedUserID(const UserIDProvider& provider)
{
    if (!provider)
        return std::nullopt;
    const std::optional<QString> provided = provider();
    if (!provided)
        return std::nullopt;
    QString trimmed = provided->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> ModelSynchronizationCoordinator::currentUserID() const
{
    return trimmedUserID(m_userIDProvider);
}

void ModelSynchronizationCoordinator::synchronize(bool force)
{
    const std::optional<QString> userID = currentUserID();
    if (!userID) {
        reset();
        return;
    }
    if (m_isSynchronizing && m_synchronizingUserID == userID)
        return;
    if (m_runningTask)
        *m_runningTask = true;
    auto cancelled = std::make_shared<bool>(false);
    m_runningTask = cancelled;
    // Not awaited: the coroutine frees itself when it ends, and holds the coordinator weakly.
    runDetached(QPointer<ModelSynchronizationCoordinator>(this), *userID, force, cancelled);
}

QCoro::Task<> ModelSynchronizationCoordinator::runDetached(QPointer<ModelSynchronizationCoordinator> self,
                                                           QString userID, bool force, CancellationFlag cancelled)
{
    if (!self)
        co_return;
    QCoro::Task<bool> work = self->run(std::move(userID), force, std::move(cancelled));
    co_await work;
}

QCoro::Task<bool> ModelSynchronizationCoordinator::synchronize(QString userID, bool force)
{
    // A direct call belongs to its caller: nothing here cancels it.
    return run(std::move(userID), force, std::make_shared<bool>(false));
}

QCoro::Task<bool> ModelSynchronizationCoordinator::run(QString userID, bool force, CancellationFlag cancelled)
{
    if (!force) {
        try {
            const ModelSelectionSnapshot snapshot = m_selectionSnapshotUseCase.execute(userID);
            if (!snapshot.syncStatus.isStale)
                co_return true;
        } catch (...) {
            // A snapshot that cannot be read counts as stale.
        }
    }
    if (currentUserID() != userID)
        co_return false;

    setSynchronizing(true);
    m_synchronizingUserID = userID;
    setLastErrorMessage(std::nullopt);

    QPointer<ModelSynchronizationCoordinator> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<ModelSyncSnapshot> work = m_synchronizationUseCase.execute(userID);
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;

    const bool stillCurrent = !*cancelled && currentUserID() == userID;
    if (failure) {
        if (stillCurrent)
            setLastErrorMessage(localizedDescription(failure));
        finishSynchronization(userID);
        co_return false;
    }
    if (!stillCurrent) {
        finishSynchronization(userID);
        co_return false;
    }
    emit modelSnapshotDidSynchronize(userID);
    if (!self)
        co_return true;
    finishSynchronization(userID);
    co_return true;
}

void ModelSynchronizationCoordinator::finishSynchronization(const QString& userID)
{
    if (!m_synchronizingUserID || *m_synchronizingUserID != userID)
        return;
    setSynchronizing(false);
    m_synchronizingUserID.reset();
}

void ModelSynchronizationCoordinator::reset()
{
    if (m_runningTask)
        *m_runningTask = true;
    m_runningTask.reset();
    m_synchronizingUserID.reset();
    setSynchronizing(false);
    setLastErrorMessage(std::nullopt);
}

void ModelSynchronizationCoordinator::setSynchronizing(bool value)
{
    if (m_isSynchronizing == value)
        return;
    m_isSynchronizing = value;
    emit isSynchronizingChanged(value);
}

void ModelSynchronizationCoordinator::setLastErrorMessage(std::optional<QString> message)
{
    if (m_lastErrorMessage == message)
        return;
    m_lastErrorMessage = std::move(message);
    emit lastErrorMessageChanged();
}

} // namespace velmor
