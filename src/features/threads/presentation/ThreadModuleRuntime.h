#pragma once

#include "features/threads/data/DefaultThreadRepository.h"
#include "features/threads/domain/ProjectThreadCatalogUseCase.h"
#include "features/threads/domain/ThreadModuleUseCases.h"
#include "features/threads/presentation/ThreadModuleSeams.h"

#include <QString>

#include <memory>
#include <optional>

namespace velmor {

class APIAsyncClient;
class PersistenceController;

// One signed-in user's thread module: the service API, that user's cache and sync bookkeeping,
// the repository with every use case on it, the project thread lists, and the catalogue. Every
// part is made once, for one user; a user change makes a new runtime, so nothing held in memory
// crosses from one user to the next.
class ThreadModuleRuntime {
public:
    // What the repository and the project lists share.
    struct Collaborators {
        std::shared_ptr<ThreadModuleAPIProtocol> api;
        std::shared_ptr<ThreadLocalStoreProtocol> localStore;
        std::shared_ptr<ThreadSyncMetadataStore> metadataStore;
    };

    ThreadModuleRuntime(QString userID, Collaborators collaborators, const ThreadModuleCatalogFactory& catalogFactory,
                        int catalogPageSize);
    ~ThreadModuleRuntime();
    ThreadModuleRuntime(const ThreadModuleRuntime&) = delete;
    ThreadModuleRuntime& operator=(const ThreadModuleRuntime&) = delete;

    // The application's parts for a user: a ThreadAPI on `client` (JSON bodies sent as
    // "application/json"), the thread cache in `container`, and the sync bookkeeping under
    // `metadataBaseDirectory` (the default folder without one).
    static std::unique_ptr<ThreadModuleRuntime> make(const QString& userID, std::shared_ptr<APIAsyncClient> client,
                                                     PersistenceController& container,
                                                     std::optional<QString> metadataBaseDirectory,
                                                     const ThreadModuleCatalogFactory& catalogFactory,
                                                     int catalogPageSize);

    const QString& userID() const { return m_userID; }
    const ThreadModuleUseCases& useCases() const { return m_useCases; }
    const ProjectThreadCatalogUseCase& projectThreadCatalog() const { return m_projectThreadCatalog; }
    // None until the catalogue feature is wired in.
    ThreadModuleCatalog* catalog() const { return m_catalog.get(); }
    const std::shared_ptr<ThreadSyncMetadataStore>& metadataStore() const { return m_metadataStore; }
    const std::shared_ptr<DefaultThreadRepository>& repository() const { return m_repository; }

    // Stops the catalogue and, without waiting, lets the bookkeeping forget the user's entries
    // held in memory (the file stays). Operations still running on this runtime finish on
    // their own.
    void shutdown();

private:
    QString m_userID;
    std::shared_ptr<ThreadSyncMetadataStore> m_metadataStore;
    std::shared_ptr<DefaultThreadRepository> m_repository;
    ThreadModuleUseCases m_useCases;
    ProjectThreadCatalogUseCase m_projectThreadCatalog;
    std::unique_ptr<ThreadModuleCatalog> m_catalog;
    bool m_isShutDown = false;
};

} // namespace velmor
