#include "features/models/presentation/ModelModuleCoordinator.h"

#include "backend/APIAsyncClient.h"
#include "backend/Endpoints.h"
#include "backend/SessionManager.h"
#include "backend/UserStorage.h"
#include "features/models/presentation/ModelDefaultChoice.h"

#include <QTimer>

namespace velmor {

ModelModuleCoordinator::ModelModuleCoordinator(SessionManager& sessionManager, PersistenceController& store,
                                               std::optional<QUrl> baseURL, QObject* parent)
    : QObject(parent)
    , m_sessionManager(&sessionManager)
{
    auto client = std::make_shared<APIAsyncClient>(baseURL.value_or(apiBaseURL()), m_sessionManager);
    m_runtime = std::make_unique<ModelModuleRuntime>(client, store, makeUserIDProvider());
    const ModelUseCases& useCases = m_runtime->useCases();
    ModelSynchronizationCoordinator* coordinator = &m_runtime->synchronizationCoordinator();
    m_selectionViewModel = std::make_unique<ModelSelectionViewModel>(
        useCases.selection, useCases.selectionPreferences, coordinator, makeUserIDProvider());
    m_managementViewModel = std::make_unique<ModelManagementViewModel>(
        useCases.selection, useCases.selectionPreferences, m_runtime->managementUseCases(), coordinator,
        makeUserIDProvider());

    connect(&sessionManager, &SessionManager::isLoggedInChanged, this, &ModelModuleCoordinator::applyLoginState);
    // The flag's value at start-up counts too, once the run loop turns.
    QTimer::singleShot(0, this, [this] {
        if (m_sessionManager)
            applyLoginState(m_sessionManager->isLoggedIn());
    });
}

ModelModuleCoordinator::~ModelModuleCoordinator()
{
    // The view models go before the coordinator they listen to.
    m_managementViewModel.reset();
    m_selectionViewModel.reset();
    m_runtime.reset();
}

ModelSynchronizationCoordinator::UserIDProvider ModelModuleCoordinator::makeUserIDProvider() const
{
    QPointer<SessionManager> sessionManager = m_sessionManager;
    return [sessionManager]() -> std::optional<QString> {
        if (!sessionManager || !sessionManager->userStorage())
            return std::nullopt;
        return sessionManager->userStorage()->userID();
    };
}

void ModelModuleCoordinator::start()
{
    if (m_sessionManager)
        applyLoginState(m_sessionManager->isLoggedIn());
}

void ModelModuleCoordinator::applyLoginState(bool isLoggedIn)
{
    if (isLoggedIn)
        m_runtime->synchronizationCoordinator().synchronize(true);
    else
        m_runtime->synchronizationCoordinator().reset();
}

QCoro::Task<std::optional<Model>> ModelModuleCoordinator::model(QString identifier)
{
    if (identifier.trimmed().isEmpty())
        co_return std::nullopt;
    QPointer<ModelModuleCoordinator> self(this);
    QCoro::Task<> load = m_selectionViewModel->loadSnapshot();
    co_await load;
    if (!self)
        co_return std::nullopt;
    std::optional<Model> found = ModelDefaultChoice::matching(m_selectionViewModel->snapshot().baseModels, identifier);
    co_return found;
}

QCoro::Task<std::optional<Model>> ModelModuleCoordinator::defaultModel()
{
    QPointer<ModelModuleCoordinator> self(this);
    QCoro::Task<> load = m_selectionViewModel->loadSnapshot();
    co_await load;
    if (!self)
        co_return std::nullopt;
    std::optional<Model> chosen = ModelDefaultChoice::defaultModel(m_selectionViewModel->snapshot().baseModels);
    co_return chosen;
}

} // namespace velmor
