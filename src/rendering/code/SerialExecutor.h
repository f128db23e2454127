#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velmor {

// Runs jobs one at a time, in the order they were handed in, off the calling thread. Callers
// co_await the returned QFuture (QCoro) and so wait their turn without blocking their thread.
// What a job touches needs no lock as long as only jobs of this executor touch it.
class SerialExecutor {
public:
    SerialExecutor()
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setObjectName(QStringLiteral("SerialExecutor"));
    }
    ~SerialExecutor() { m_pool.waitForDone(); }

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template<typename Job>
    auto run(Job&& job)
    {
        return QtConcurrent::run(&m_pool, std::forward<Job>(job));
    }

private:
    QThreadPool m_pool;
};

} // namespace velmor
