#include "features/threads/domain/ThreadLoadTracing.h"

#include <QMutex>
#include <QMutexLocker>

namespace velmor {

namespace {

QMutex& installationLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<ThreadLoadTracing>& installation()
{
    static std::shared_ptr<ThreadLoadTracing> tracing;
    return tracing;
}

} // namespace

void ThreadLoadTracing::install(std::shared_ptr<ThreadLoadTracing> tracing)
{
    QMutexLocker locker(&installationLock());
    installation() = std::move(tracing);
}

std::shared_ptr<ThreadLoadTracing> ThreadLoadTracing::installed()
{
    QMutexLocker locker(&installationLock());
    return installation();
}

} // namespace velmor
