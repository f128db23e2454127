#pragma once

// The two places where the thread module hands itself to features that later issues build.
// Until those are wired in, the coordinator runs without them: no catalogue reacts to the cache,
// and no chat or voice session receives the module.

#include "features/threads/domain/ThreadModuleDependencies.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmor {

// The thread catalogue of one user's runtime: the sidebar's list, its serialised mutations and
// its refresh on activation and wake.
class ThreadModuleCatalog {
public:
    virtual ~ThreadModuleCatalog() = default;
    // The list's first load and its later refreshes; acts only the first time.
    virtual void start() = 0;
    // Re-reads the list from the local cache (skipped while another load of the list runs).
    virtual void reloadFromLocalStore() = 0;
    // Ends the refreshes, resets the list and cancels the running mutations.
    virtual void stop() = 0;
};

// Makes the catalogue for a user, their use cases and the catalogue page size.
using ThreadModuleCatalogFactory = std::function<std::unique_ptr<ThreadModuleCatalog>(
    const QString& userID, const ThreadModuleUseCases& useCases, int pageSize)>;

// What reaches the objects of the account runtime that work with the thread module: the main
// window's chat, the quick-chat panel's chat, the chat workspace and the realtime voice session.
// The application's wiring provides one; the coordinator holds it weakly.
class ThreadModuleDependencySink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Hands the dependencies on to the main chat, the quick-chat chat, the chat workspace and
    // the realtime voice session, in this order; none withdraws them from the chat workspace,
    // the main chat, the quick-chat chat and the realtime voice session, in this order.
    virtual void applyThreadModuleDependencies(const std::optional<ThreadModuleDependencies>& dependencies) = 0;

signals:
    // The chat workspace or the realtime voice session was replaced (the account runtime was
    // rebuilt); the new ones need the current dependencies.
    void dependencyTargetsReplaced();
};

} // namespace velmor
