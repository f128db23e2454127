#pragma once

// Owns the model module for the life of the process: the runtime, the picker's and the
// settings' view models, and the link to the session manager's login flag (signed in: a forced
// synchronisation; signed out: the synchronisation coordinator is reset). Nothing here is
// rebuilt on sign-out or sign-in; every per-user decision reads the signed-in user's ID at the
// time it is taken.

#include "backend/SessionManager.h"
#include "features/models/presentation/ModelManagementViewModel.h"
#include "features/models/presentation/ModelModuleRuntime.h"
#include "features/models/presentation/ModelSelectionViewModel.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

namespace velmor {


class ModelModuleCoordinator : public QObject {
    Q_OBJECT
public:
    // `baseURL` defaults to the configured API address.
    ModelModuleCoordinator(SessionManager& sessionManager, PersistenceController& store,
                           std::optional<QUrl> baseURL = std::nullopt, QObject* parent = nullptr);
    ~ModelModuleCoordinator() override;

    // Applies the login rule once to the current login flag (when the root view is first shown).
    void start();

    // The available catalogue model that a remembered identifier names; none for a blank one.
    QCoro::Task<std::optional<Model>> model(QString identifier);
    // A new chat's default model; none when the catalogue offers no candidate.
    QCoro::Task<std::optional<Model>> defaultModel();

    ModelSelectionViewModel& selectionViewModel() const { return *m_selectionViewModel; }
    ModelManagementViewModel& managementViewModel() const { return *m_managementViewModel; }
    ModelModuleRuntime& runtime() const { return *m_runtime; }
    SessionManager* sessionManager() const { return m_sessionManager; }

private:
    ModelSynchronizationCoordinator::UserIDProvider makeUserIDProvider() const;
    void applyLoginState(bool isLoggedIn);

    QPointer<SessionManager> m_sessionManager;
    std::unique_ptr<ModelModuleRuntime> m_runtime;
    std::unique_ptr<ModelSelectionViewModel> m_selectionViewModel;
    std::unique_ptr<ModelManagementViewModel> m_managementViewModel;
};

} // namespace velmor
