#pragma once

// Decides when the signed-in user's model catalogue is fetched into the local store. One
// synchronisation runs per user at a time through synchronize(force); a request for the user
// already being synchronised is dropped, a request for anyone else replaces the running one.
// Every successful synchronisation that was neither superseded nor overtaken by a change of user
// is announced with modelSnapshotDidSynchronize.

#include "features/models/domain/ModelUseCases.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmor {

class ModelSynchronizationCoordinator : public QObject {
    Q_OBJECT
public:
    using UserIDProvider = std::function<std::optional<QString>()>;

    ModelSynchronizationCoordinator(SynchronizeModelsUseCase synchronizationUseCase,
                                    LoadModelSelectionSnapshotUseCase selectionSnapshotUseCase,
                                    UserIDProvider userIDProvider, QObject* parent = nullptr);
    ~ModelSynchronizationCoordinator() override;

    bool isSynchronizing() const { return m_isSynchronizing; }
    const std::optional<QString>& lastErrorMessage() const { return m_lastErrorMessage; }

    // The provider's value trimmed; none when it gives none or only blanks.
    static std::optional<QString> trimmedUserID(const UserIDProvider& provider);
    std::optional<QString> currentUserID() const;

    // Makes sure a synchronisation runs for the current user and returns at once; the outcome
    // shows only in the published state and the notification.
    void synchronize(bool force);

    // Runs the freshness check (unless forced) and the synchronisation for `userID`. True when
    // the local catalogue is known to be current. Never throws, and applies no single flight.
    QCoro::Task<bool> synchronize(QString userID, bool force);

    // Abandons any running synchronisation and clears all state.
    void reset();

signals:
    void isSynchronizingChanged(bool isSynchronizing);
    void lastErrorMessageChanged();
    // Posted before the flags are cleared; `userID` is the trimmed ID that was synchronised.
    void modelSnapshotDidSynchronize(const QString& userID);

private:
    // A started task's cancellation: set when a newer request or reset() replaces it.
    using CancellationFlag = std::shared_ptr<bool>;

    QCoro::Task<bool> run(QString userID, bool force, CancellationFlag cancelled);
    static QCoro::Task<> runDetached(QPointer<ModelSynchronizationCoordinator> self, QString userID, bool force,
                                     CancellationFlag cancelled);
    void finishSynchronization(const QString& userID);
    void setSynchronizing(bool value);
    void setLastErrorMessage(std::optional<QString> message);

    SynchronizeModelsUseCase m_synchronizationUseCase;
    LoadModelSelectionSnapshotUseCase m_selectionSnapshotUseCase;
    UserIDProvider m_userIDProvider;
    bool m_isSynchronizing = false;
    std::optional<QString> m_lastErrorMessage;
    CancellationFlag m_runningTask;
    std::optional<QString> m_synchronizingUserID;
};

} // namespace velmor
