#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace velmor::test {

// The end of a task: its value or its failure. QCoro::waitFor never returns for a task that
// throws, so tests run tasks through runTask instead. Tasks without a value work too.
template<class T>
struct TaskOutcome {
    // For a task without a value: whether it ran to its end.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    bool succeeded() const { return !error; }

    // The failure as E, or nothing when the task succeeded or failed with another type.
    template<class E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template<class T>
QCoro::Task<TaskOutcome<T>> capture(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value = true;
        } else {
            outcome.value = co_await task;
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}
} // namespace detail

// Runs the event loop until `task` has ended, and gives its outcome. A task that is still running
// after `timeoutMs` fails the test instead of hanging it.
template<class T>
TaskOutcome<T> runTask(QCoro::Task<T> task, int timeoutMs = 15'000)
{
    auto captured = detail::capture(std::move(task));
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the wait below so the deadline is seen
    tick.start(20);
    while (!captured.isReady() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!captured.isReady()) {
        ADD_FAILURE() << "the task did not finish within " << timeoutMs << " ms";
        TaskOutcome<T> outcome;
        outcome.error = std::make_exception_ptr(std::runtime_error("task did not finish"));
        return outcome;
    }
    return QCoro::waitFor(captured);
}

// The failure of a task run to its end (null when it succeeded).
template<class T>
std::exception_ptr failureOf(QCoro::Task<T> task, int timeoutMs = 15'000)
{
    return runTask(std::move(task), timeoutMs).error;
}

} // namespace velmor::test
