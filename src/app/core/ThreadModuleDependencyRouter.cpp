#include "app/core/ThreadModuleDependencyRouter.h"

#include "app/core/AppViewModel.h"

namespace velmor {

ThreadModuleDependencyRouter::ThreadModuleDependencyRouter(AppViewModel& appViewModel, QObject* parent)
    : ThreadModuleDependencySink(parent), m_appViewModel(&appViewModel)
{
    connect(&appViewModel, &AppViewModel::accountRuntimeInstalled, this,
            &ThreadModuleDependencySink::dependencyTargetsReplaced);
}

void ThreadModuleDependencyRouter::applyThreadModuleDependencies(
    const std::optional<ThreadModuleDependencies>& dependencies)
{
    m_current = dependencies;
}

} // namespace velmor
