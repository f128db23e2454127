#pragma once

// Helpers shared by the account tests.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace velmor::test {

// QCoro::waitFor never returns when the task fails (the failure is lost in its helper coroutine),
// so tasks that may fail are run through a wrapper that catches. Unlike support/TaskOutcome.h this
// also takes tasks without a value.
template<class T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // The failure as E, or nullopt when the task succeeded or failed otherwise.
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

template<class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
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

// Runs the event loop until `task` has ended; a task still running after `timeoutMs` fails the
// test instead of hanging it.
template<class T>
Outcome<T> run(QCoro::Task<T> task, int timeoutMs = 15'000)
{
    auto captured = capture(std::move(task));
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the wait so the deadline is seen
    tick.start(20);
    while (!captured.isReady() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!captured.isReady()) {
        ADD_FAILURE() << "the task did not finish within " << timeoutMs << " ms";
        return Outcome<T>{{}, std::make_exception_ptr(std::runtime_error("task did not finish"))};
    }
    return QCoro::waitFor(captured);
}

} // namespace velmor::test
