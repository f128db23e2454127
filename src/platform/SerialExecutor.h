#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmor::platform {

// Runs jobs one at a time, in the order they were handed in, on a worker thread of its own, so
// that blocking or heavy work stays off the caller's thread while jobs never interleave. What a
// job touches needs no lock as long as only jobs of this executor touch it.
//
// `run` gives a task: callers co_await their job's result on a thread with an event loop, and a
// job that throws rethrows there. `submit` gives the bare QFuture, for jobs that never throw.
//
// Jobs should own what they touch (captured by value or by shared pointer): the destructor waits
// for the jobs already handed in, but a caller may resume after the executor is gone.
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

    template <typename Job>
    auto run(Job job) -> QCoro::Task<std::invoke_result_t<Job&>>
    {
        using Result = std::invoke_result_t<Job&>;
        // QtConcurrent carries only QException across threads, so the job's own failure travels
        // inside the result and is rethrown on the awaiting side.
        struct Outcome {
            std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value {};
            std::exception_ptr error;
        };
        QFuture<Outcome> future = QtConcurrent::run(&m_pool, [job = std::move(job)]() mutable {
            Outcome outcome;
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                    outcome.value = true;
                } else {
                    outcome.value.emplace(job());
                }
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
        Outcome outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<Result>) {
            Result result = std::move(*outcome.value);
            co_return result;
        }
    }

    template <typename Job>
    auto submit(Job&& job)
    {
        return QtConcurrent::run(&m_pool, std::forward<Job>(job));
    }

private:
    QThreadPool m_pool;
};

} // namespace velmor::platform
