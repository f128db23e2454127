#include "features/threads/presentation/ThreadModuleCoordinator.h"

#include "backend/APIAsyncClient.h"
#include "backend/Endpoints.h"
#include "backend/SessionManager.h"
#include "backend/UserStorage.h"
#include "store/PersistenceController.h"
#include "store/StoreChangeSet.h"

namespace velmor {

ThreadModuleCoordinator::ThreadModuleCoordinator(SessionManager* sessionManager,
                                                 std::shared_ptr<UserStorage> userStorage,
                                                 PersistenceController* container, Options options, QObject* parent)
    : QObject(parent)
    , m_sessionManager(sessionManager)
    , m_userStorage(std::move(userStorage))
    , m_container(container)
    , m_options(std::move(options))
{
    m_localReloadTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, inside the burst it is meant to wait out.
    m_localReloadTimer.setTimerType(Qt::PreciseTimer);
    m_localReloadTimer.setInterval(localReloadDelay);
    connect(&m_localReloadTimer, &QTimer::timeout, this, &ThreadModuleCoordinator::reloadCatalogFromLocalStore);

    // Each state, the current one included, is followed from a later turn of the event loop,
    // never from inside the session manager's own publication.
    const auto follow = [this](const SessionManager::AuthenticationState& state) {
        const bool isAuthenticated = state.kind == SessionManager::AuthenticationState::Kind::authenticated;
        QTimer::singleShot(0, this, [this, isAuthenticated] { followAuthenticationState(isAuthenticated); });
    };
    if (m_sessionManager) {
        connect(m_sessionManager, &SessionManager::authenticationStateChanged, this, follow);
        follow(m_sessionManager->authenticationState());
    }

    // Saves of thread or message rows by any context reach the catalogue.
    if (m_container) {
        connect(m_container, &PersistenceController::didSave, this, [this](const StoreChangeSet& changes) {
            if (touchesThreadData(changes))
                QTimer::singleShot(0, this, [this] { scheduleLocalReload(); });
        });
    }

    if (m_sessionManager && m_sessionManager->hasStoredCredentials())
        activateRuntimeForCurrentUser();
}

ThreadModuleCoordinator::~ThreadModuleCoordinator()
{
    m_localReloadTimer.stop();
    if (m_runtime)
        m_runtime->shutdown();
}

void ThreadModuleCoordinator::followAuthenticationState(bool isAuthenticated)
{
    if (isAuthenticated)
        activateRuntimeForCurrentUser();
    else
        deactivateRuntime();
}

std::optional<QString> ThreadModuleCoordinator::currentUserID() const
{
    if (!m_userStorage)
        return std::nullopt;
    const QString userID = m_userStorage->userID().value_or(QString()).trimmed();
    if (userID.isEmpty())
        return std::nullopt;
    return userID;
}

std::unique_ptr<ThreadModuleRuntime> ThreadModuleCoordinator::makeRuntime(const QString& userID) const
{
    if (m_options.runtimeFactory)
        return m_options.runtimeFactory(userID);
    if (!m_container)
        return nullptr;
    const QUrl base = m_options.apiBaseURL.isEmpty() ? apiBaseURL() : m_options.apiBaseURL;
    auto client = std::make_shared<APIAsyncClient>(base, m_sessionManager);
    return ThreadModuleRuntime::make(userID, std::move(client), *m_container, m_options.metadataBaseDirectory,
                                     m_options.catalogFactory, catalogPageSize);
}

void ThreadModuleCoordinator::activateRuntimeForCurrentUser()
{
    if (!m_sessionManager || !m_sessionManager->hasStoredCredentials())
        return;
    const std::optional<QString> userID = currentUserID();
    if (!userID)
        return;

    if (m_runtime && m_activeUserID == userID) {
        if (ThreadModuleCatalog* catalog = m_runtime->catalog())
            catalog->start();
        applyRuntimeDependencies();
        return;
    }

    deactivateRuntime();
    m_runtime = makeRuntime(*userID);
    if (!m_runtime)
        return;
    m_activeUserID = userID;
    emit runtimeChanged();

    applyRuntimeDependencies();
    if (ThreadModuleCatalog* catalog = m_runtime->catalog())
        catalog->start();
}

void ThreadModuleCoordinator::deactivateRuntime()
{
    // A reload still pending belongs to the runtime going away.
    m_localReloadTimer.stop();
    if (m_dependencySink)
        m_dependencySink->applyThreadModuleDependencies(std::nullopt);

    std::unique_ptr<ThreadModuleRuntime> runtime = std::move(m_runtime);
    m_activeUserID.reset();
    if (runtime) {
        runtime->shutdown();
        runtime.reset();
        emit runtimeChanged();
    }
}

void ThreadModuleCoordinator::attachDependencySink(ThreadModuleDependencySink* sink)
{
    if (m_sinkConnection)
        disconnect(m_sinkConnection);
    m_dependencySink = sink;
    if (sink) {
        // Let the replacement finish before the new objects are given the dependencies.
        m_sinkConnection = connect(sink, &ThreadModuleDependencySink::dependencyTargetsReplaced, this, [this] {
            QTimer::singleShot(0, this, [this] { applyRuntimeDependencies(); });
        });
    }
    applyRuntimeDependencies();
}

std::optional<ThreadModuleDependencies> ThreadModuleCoordinator::currentDependencies() const
{
    if (!m_runtime || !m_activeUserID)
        return std::nullopt;
    return ThreadModuleDependencies{*m_activeUserID, m_runtime->useCases()};
}

void ThreadModuleCoordinator::applyRuntimeDependencies()
{
    if (!m_dependencySink)
        return;
    m_dependencySink->applyThreadModuleDependencies(currentDependencies());
}

void ThreadModuleCoordinator::scheduleLocalReload()
{
    if (!m_runtime)
        return;
    m_localReloadTimer.start(); // restarts a pending one
}

void ThreadModuleCoordinator::reloadCatalogFromLocalStore()
{
    if (!m_runtime)
        return;
    if (ThreadModuleCatalog* catalog = m_runtime->catalog())
        catalog->reloadFromLocalStore();
}

bool ThreadModuleCoordinator::touchesThreadData(const StoreChangeSet& changes)
{
    return changes.touches(StoreEntity::ThreadEntity) || changes.touches(StoreEntity::MessageEntity);
}

} // namespace velmor
