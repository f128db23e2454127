#include "features/threads/presentation/ThreadModuleRuntime.h"

#include "backend/APIAsyncClient.h"
#include "features/threads/data/ThreadAPI.h"
#include "features/threads/data/ThreadLocalStore.h"

namespace velmor {

namespace {

// Runs on its own after the runtime is gone; it keeps the store until it is done.
QCoro::Task<> forgetUser(std::shared_ptr<ThreadSyncMetadataStore> store, QString userID)
{
    co_await store->unloadUser(userID);
}

} // namespace

ThreadModuleRuntime::ThreadModuleRuntime(QString userID, Collaborators collaborators,
                                         const ThreadModuleCatalogFactory& catalogFactory, int catalogPageSize)
    : m_userID(std::move(userID))
    , m_metadataStore(collaborators.metadataStore)
    , m_repository(DefaultThreadRepository::make(collaborators.api, collaborators.localStore, collaborators.metadataStore))
    , m_useCases(ThreadModuleUseCases::make(m_repository))
    , m_projectThreadCatalog(ProjectThreadCatalogRepository::make(m_userID, collaborators.api, collaborators.localStore,
                                                                  collaborators.metadataStore))
{
    if (catalogFactory)
        m_catalog = catalogFactory(m_userID, m_useCases, catalogPageSize);
}

ThreadModuleRuntime::~ThreadModuleRuntime() = default;

std::unique_ptr<ThreadModuleRuntime> ThreadModuleRuntime::make(const QString& userID,
                                                               std::shared_ptr<APIAsyncClient> client,
                                                               PersistenceController& container,
                                                               std::optional<QString> metadataBaseDirectory,
                                                               const ThreadModuleCatalogFactory& catalogFactory,
                                                               int catalogPageSize)
{
    Collaborators collaborators{std::make_shared<ThreadAPI>(std::move(client)),
                                std::make_shared<ThreadLocalStore>(container),
                                std::make_shared<ThreadSyncMetadataStore>(std::move(metadataBaseDirectory))};
    return std::make_unique<ThreadModuleRuntime>(userID, std::move(collaborators), catalogFactory, catalogPageSize);
}

void ThreadModuleRuntime::shutdown()
{
    if (std::exchange(m_isShutDown, true))
        return;
    if (m_catalog)
        m_catalog->stop();
    forgetUser(m_metadataStore, m_userID);
}

} // namespace velmor
