#include "features/threads/data/ProjectThreadCatalogRepository.h"

#include "features/threads/data/ThreadMapping.h"

namespace velmor {

namespace {

void throwIfCancelled(const platform::CancellationToken& cancel)
{
    if (cancel.isCancelled())
        throw CancelledError();
}

} // namespace

std::shared_ptr<ProjectThreadCatalogRepository> ProjectThreadCatalogRepository::make(
    QString userID, std::shared_ptr<ThreadModuleAPIProtocol> api, std::shared_ptr<ThreadLocalStoreProtocol> localStore,
    std::shared_ptr<ThreadSyncMetadataStore> metadataStore)
{
    return std::shared_ptr<ProjectThreadCatalogRepository>(new ProjectThreadCatalogRepository(
        std::move(userID), std::move(api), std::move(localStore), std::move(metadataStore)));
}

ProjectThreadCatalogRepository::ProjectThreadCatalogRepository(QString userID,
                                                               std::shared_ptr<ThreadModuleAPIProtocol> api,
                                                               std::shared_ptr<ThreadLocalStoreProtocol> localStore,
                                                               std::shared_ptr<ThreadSyncMetadataStore> metadataStore)
    : m_userID(std::move(userID))
    , m_api(std::move(api))
    , m_localStore(std::move(localStore))
    , m_metadataStore(std::move(metadataStore))
{
}

QCoro::Task<ThreadCatalogPage> ProjectThreadCatalogRepository::fetchPage(QString projectID, int pageSize,
                                                                         std::optional<ThreadCatalogCursor> cursor,
                                                                         platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    std::optional<QString> cursorText;
    if (cursor)
        cursorText = cursor->rawValue;
    const ConversationThreadCursorResponseDTO response =
        co_await m_api->fetchThreadCursorPage(pageSize, cursorText, projectID, QStringLiteral("project"));
    throwIfCancelled(cancel);

    ThreadCatalogPage page;
    page.threads.reserve(response.threads.size());
    for (const ConversationThreadSummaryResponseDTO& entry : response.threads)
        page.threads.append(mapThreadSummary(entry, m_userID));
    if (response.nextCursor)
        page.nextCursor = ThreadCatalogCursor(*response.nextCursor);
    page.hasMore = response.hasMore;

    co_await m_localStore->upsertThreadSummaries(page.threads, m_userID);
    for (const ConversationThreadSummary& summary : page.threads) {
        throwIfCancelled(cancel);
        co_await m_metadataStore->recordRemoteUpdatedAt(m_userID, summary.id.rawValue, summary.updatedAt);
    }
    co_return page;
}

} // namespace velmor
