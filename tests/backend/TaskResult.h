#pragma once

// QCoro::waitFor (QCoro 0.8) never returns when the awaited task throws, so tests wait through
// `waitForOutcome`, which hands back the value or the thrown exception. (The outcome is a plain
// struct: a task whose value type can be built from an exception_ptr confuses QCoro's promise.)

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmor::test {

template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<TaskOutcome<T>> captureOutcome(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        // Kept out of a braced initialiser: GCC 12 mishandles co_await inside one.
        T value = co_await std::move(task);
        outcome.value = std::move(value);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <typename T>
TaskOutcome<T> waitForOutcome(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureOutcome(std::move(task)));
}

// The exception of type E that the task threw; throws (failing the test) otherwise.
template <typename E, typename T>
E waitForFailure(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome = waitForOutcome(std::move(task));
    if (!outcome.error)
        throw std::runtime_error("the task succeeded");
    try {
        std::rethrow_exception(outcome.error);
    } catch (const E& e) {
        return e;
    } catch (const std::exception& other) {
        throw std::runtime_error(std::string("unexpected exception: ") + other.what());
    }
}

// The task's value; rethrows its exception (failing the test).
template <typename T>
T waitForValue(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome = waitForOutcome(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

} // namespace velmor::test
