#pragma once

#include "features/threads/data/ProjectThreadCatalogRepository.h"

#include <memory>

namespace velmor {

// One page of a project's thread list, for the user of the runtime that made it.
class ProjectThreadCatalogUseCase {
public:
    explicit ProjectThreadCatalogUseCase(std::shared_ptr<ProjectThreadCatalogRepository> repository)
        : m_repository(std::move(repository))
    {
    }

    const std::shared_ptr<ProjectThreadCatalogRepository>& repository() const { return m_repository; }

    // The project ID is trimmed (blank: missingProjectID); page sizes below 1 fail with
    // invalidPageSize and those above 100 are lowered to 100.
    QCoro::Task<ThreadCatalogPage> execute(QString projectID, int pageSize, std::optional<ThreadCatalogCursor> cursor,
                                           platform::CancellationToken cancel = {}) const;

private:
    std::shared_ptr<ProjectThreadCatalogRepository> m_repository;
};

} // namespace velmor
