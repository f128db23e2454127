#pragma once

// Helpers shared by the account tests.

#include "support/TaskOutcome.h"

#include <utility>

namespace velmor::test {

template<class T>
using Outcome = TaskOutcome<T>;

template<class T>
Outcome<T> run(QCoro::Task<T> task, int timeoutMs = 15'000)
{
    return runTask(std::move(task), timeoutMs);
}

} // namespace velmor::test
