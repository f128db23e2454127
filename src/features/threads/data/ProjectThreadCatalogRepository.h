#pragma once

#include "features/threads/data/ThreadLocalStoreProtocol.h"
#include "features/threads/data/ThreadModuleAPIProtocol.h"
#include "features/threads/data/ThreadSyncMetadataStore.h"
#include "features/threads/domain/ThreadCatalogPage.h"
#include "platform/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

// The paged thread list of one project for one user, read from the service every time; the
// listed threads also land in the user's cache and sync bookkeeping, like a catalogue page.
// Shares the API and the two stores of the user's thread repository.
class ProjectThreadCatalogRepository : public std::enable_shared_from_this<ProjectThreadCatalogRepository> {
public:
    static std::shared_ptr<ProjectThreadCatalogRepository> make(QString userID,
                                                                std::shared_ptr<ThreadModuleAPIProtocol> api,
                                                                std::shared_ptr<ThreadLocalStoreProtocol> localStore,
                                                                std::shared_ptr<ThreadSyncMetadataStore> metadataStore);

    const QString& userID() const { return m_userID; }

    // Asks for type "project" and the project ID. Every entry maps before anything is written;
    // a cancelled token stops before the first write and between the change-time records.
    QCoro::Task<ThreadCatalogPage> fetchPage(QString projectID, int pageSize, std::optional<ThreadCatalogCursor> cursor,
                                             platform::CancellationToken cancel = {});

private:
    ProjectThreadCatalogRepository(QString userID, std::shared_ptr<ThreadModuleAPIProtocol> api,
                                   std::shared_ptr<ThreadLocalStoreProtocol> localStore,
                                   std::shared_ptr<ThreadSyncMetadataStore> metadataStore);

    QString m_userID;
    std::shared_ptr<ThreadModuleAPIProtocol> m_api;
    std::shared_ptr<ThreadLocalStoreProtocol> m_localStore;
    std::shared_ptr<ThreadSyncMetadataStore> m_metadataStore;
};

} // namespace velmor
