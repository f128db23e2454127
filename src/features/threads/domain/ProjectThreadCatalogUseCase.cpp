#include "features/threads/domain/ProjectThreadCatalogUseCase.h"

#include "features/threads/domain/ThreadModuleInputChecks.h"

namespace velmor {

QCoro::Task<ThreadCatalogPage> ProjectThreadCatalogUseCase::execute(QString projectID, int pageSize,
                                                                    std::optional<ThreadCatalogCursor> cursor,
                                                                    platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString project =
        ThreadModuleInputChecks::requiredIdentifier(projectID, ThreadModuleDomainError::Kind::missingProjectID);
    const int size = ThreadModuleInputChecks::pageSize(pageSize);
    co_return co_await repository->fetchPage(project, size, cursor, cancel);
}

} // namespace velmor
