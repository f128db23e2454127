#pragma once

#include "features/threads/presentation/ThreadModuleSeams.h"

#include <QPointer>

#include <optional>

namespace velmor {

class AppViewModel;

// Hands the thread module of the signed-in user to the objects of the current account runtime
// that work with it, and asks for it again whenever the runtime is replaced.
class ThreadModuleDependencyRouter : public ThreadModuleDependencySink {
    Q_OBJECT
public:
    explicit ThreadModuleDependencyRouter(AppViewModel& appViewModel, QObject* parent = nullptr);

    void applyThreadModuleDependencies(const std::optional<ThreadModuleDependencies>& dependencies) override;

    // What was handed out last.
    const std::optional<ThreadModuleDependencies>& currentDependencies() const { return m_current; }

private:
    QPointer<AppViewModel> m_appViewModel;
    std::optional<ThreadModuleDependencies> m_current;
};

} // namespace velmor
