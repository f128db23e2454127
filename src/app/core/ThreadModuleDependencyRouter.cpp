#include "app/core/ThreadModuleDependencyRouter.h"

#include "app/core/AppViewModel.h"
#include "features/chat/presentation/ChatViewModel.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"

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
    if (!m_appViewModel)
        return;
    // Handed out main chat first, then the quick-chat one (the chat workspace and the realtime
    // voice session follow them once they join the runtime).
    for (ChatViewModel* chat : {m_appViewModel->chatVM(), m_appViewModel->flatChatVM()}) {
        if (chat)
            ChatThreadModuleRuntimeStateStore::runtimeState(chat)->updateDependencies(dependencies);
    }
}

} // namespace velmor
