#pragma once

#include <QObject>

#include <functional>

namespace velmor {

// Every live window controller, so that the end of an account session can drop all their
// windows at once, wherever the controllers live (main window, project workspace, image views,
// chats). Controllers register themselves when made and leave when destroyed.
class AccountWindows {
public:
    // Drops every window of every registered controller (their `reset`).
    static void resetAll();

    static void registerController(const QObject* controller, std::function<void()> reset);
    static void unregisterController(const QObject* controller);
};

} // namespace velmor
