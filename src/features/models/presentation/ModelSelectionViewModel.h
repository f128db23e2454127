#pragma once

// The state behind the chat's model picker: the signed-in user's selection snapshot with a
// loading flag, a refreshing flag and an error text, kept current when the catalogue is
// synchronised. A pick is remembered as a recent choice and handed to the chat as a
// LegacyModelExecutionSelection, also when remembering it failed or nobody is signed in.
// Operations never throw; failures end up in errorMessage.

#include "features/models/domain/ModelUseCases.h"
#include "features/models/presentation/ModelSynchronizationCoordinator.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace velmor {

// One pick as the chat takes it: the model carrying the chosen options, and the same choice as
// the chat runs it.
struct LegacyModelExecutionSelection {
    Model model;
    ModelExecutionSelection executionSelection;
};

class ModelSelectionViewModel : public QObject {
    Q_OBJECT
public:
    using UserIDProvider = ModelSynchronizationCoordinator::UserIDProvider;

    ModelSelectionViewModel(ModelSelectionUseCases selectionUseCases,
                            ModelSelectionPreferencesUseCases selectionPreferencesUseCases,
                            ModelSynchronizationCoordinator* synchronizationCoordinator, UserIDProvider userIDProvider,
                            QObject* parent = nullptr);

    const ModelSelectionSnapshot& snapshot() const { return m_snapshot; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // Reloads; when the snapshot is stale, asks for a synchronisation and reloads again.
    QCoro::Task<> loadSnapshot();
    // Forced: waits for a synchronisation of the current user. Otherwise only asks for one.
    QCoro::Task<> refreshModels(bool force);

    // None when the pick cannot run; nothing is remembered then.
    QCoro::Task<std::optional<LegacyModelExecutionSelection>>
    selectBaseModel(ResolvedBaseModel baseModel, std::optional<QString> reasoningEffort,
                    std::optional<QString> verbosity);
    QCoro::Task<std::optional<LegacyModelExecutionSelection>> selectConfiguration(ResolvedModelConfiguration configuration);
    QCoro::Task<std::optional<LegacyModelExecutionSelection>> selectRecentSelection(ResolvedRecentModelSelection recent);
    // Remembers the pick as a recent choice and reloads.
    QCoro::Task<> selectModel(Model model, ModelExecutionSelection selection, std::optional<QString> sourceConfigurationID);

    QCoro::Task<> removeRecentSelection(QString localID);

signals:
    // The snapshot is replaced whole on every reload, so this fires on each one.
    void snapshotChanged();
    void isLoadingChanged(bool isLoading);
    void isRefreshingChanged(bool isRefreshing);
    void errorMessageChanged();

private:
    std::optional<QString> currentUserID() const;
    // False when the store could not be read.
    bool reloadSnapshot();
    static LegacyModelExecutionSelection result(const Model& model, const ModelExecutionSelection& selection);
    void setSnapshot(ModelSelectionSnapshot snapshot);
    void setLoading(bool value);
    void setRefreshing(bool value);
    void setErrorMessage(std::optional<QString> message);

    ModelSelectionSnapshot m_snapshot = ModelSelectionSnapshot::empty();
    bool m_isLoading = false;
    bool m_isRefreshing = false;
    std::optional<QString> m_errorMessage;
    ModelSelectionUseCases m_selectionUseCases;
    ModelSelectionPreferencesUseCases m_selectionPreferencesUseCases;
    QPointer<ModelSynchronizationCoordinator> m_synchronizationCoordinator;
    UserIDProvider m_userIDProvider;
};

} // namespace velmor
