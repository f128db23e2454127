#pragma once

// The state behind the model settings pages: the signed-in user's selection snapshot, a loading
// flag for a refresh, a mutating flag for the one change that may run at a time, and the text
// of the last failure. Reloads its snapshot whenever the synchronisation coordinator announces
// a synchronisation. Operations never throw; failures end up in errorMessage.

#include "features/models/domain/ModelUseCases.h"
#include "features/models/presentation/ModelSynchronizationCoordinator.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace velmor {

class ModelManagementViewModel : public QObject {
    Q_OBJECT
public:
    using UserIDProvider = ModelSynchronizationCoordinator::UserIDProvider;

    ModelManagementViewModel(ModelSelectionUseCases selectionUseCases,
                             ModelSelectionPreferencesUseCases selectionPreferencesUseCases,
                             ModelManagementUseCases managementUseCases,
                             ModelSynchronizationCoordinator* synchronizationCoordinator, UserIDProvider userIDProvider,
                             QObject* parent = nullptr);

    const ModelSelectionSnapshot& snapshot() const { return m_snapshot; }
    bool isLoading() const { return m_isLoading; }
    bool isMutating() const { return m_isMutating; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The pages dismiss the text through this.
    void setErrorMessage(std::optional<QString> message);

    // Reloads the snapshot and refreshes when it is stale.
    QCoro::Task<> load();
    // A forced synchronisation of the current user, then a reload.
    QCoro::Task<> refreshModels();

    // One of these runs at a time; one asked for meanwhile is dropped.
    QCoro::Task<> setModelEnabled(QString modelID, bool isEnabled);
    QCoro::Task<> setConfigurationEnabled(QString configID, bool isEnabled);
    QCoro::Task<> createConfiguration(ModelConfigCreateRequest request);
    QCoro::Task<> updateConfiguration(QString configID, ModelConfigUpdateRequest request);
    QCoro::Task<> deleteConfiguration(QString configID);

    QCoro::Task<> removeRecentSelection(QString localID);

signals:
    // The snapshot is replaced whole on every reload, so this fires on each one.
    void snapshotChanged();
    void isLoadingChanged(bool isLoading);
    void isMutatingChanged(bool isMutating);
    void errorMessageChanged();

private:
    using Change = std::function<QCoro::Task<>(const QString& userID)>;

    std::optional<QString> currentUserID() const;
    // True when the snapshot was read.
    bool reloadSnapshot();
    QCoro::Task<> runGuardedChange(Change change);
    void setSnapshot(ModelSelectionSnapshot snapshot);
    void setLoading(bool value);
    void setMutating(bool value);

    ModelSelectionSnapshot m_snapshot = ModelSelectionSnapshot::empty();
    bool m_isLoading = false;
    bool m_isMutating = false;
    std::optional<QString> m_errorMessage;
    ModelSelectionUseCases m_selectionUseCases;
    ModelSelectionPreferencesUseCases m_selectionPreferencesUseCases;
    ModelManagementUseCases m_managementUseCases;
    QPointer<ModelSynchronizationCoordinator> m_synchronizationCoordinator;
    UserIDProvider m_userIDProvider;
};

} // namespace velmor
