#pragma once

#include "features/threads/presentation/ThreadModuleRuntime.h"
#include "features/threads/presentation/ThreadModuleSeams.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmor {

class PersistenceController;
class SessionManager;
class StoreChangeSet;
class UserStorage;

// The owner of the signed-in user's thread module, for the life of the process, on the GUI
// thread. It follows the session: when it turns authenticated, the runtime of the stored user is
// built (or kept, for the same user); any other state tears the runtime down. It hands the
// user's dependencies to the chats and the realtime voice session through the dependency sink,
// and after every burst of saves of thread or message rows it reloads the catalogue from the
// cache once, 80 ms after the last save.
//
// Nothing here fails or shows anything: without stored credentials or a stored user ID,
// activation leaves things as they are.
class ThreadModuleCoordinator : public QObject {
    Q_OBJECT
public:
    // Makes the runtime of a user.
    using RuntimeFactory = std::function<std::unique_ptr<ThreadModuleRuntime>(const QString& userID)>;

    static constexpr int catalogPageSize = 30;
    static constexpr std::chrono::milliseconds localReloadDelay{80};

    struct Options {
        // The service's REST base; the build's configured endpoint when empty.
        QUrl apiBaseURL;
        // Where the sync bookkeeping lives; the default folder when absent.
        std::optional<QString> metadataBaseDirectory;
        // The catalogue of each runtime; none until the catalogue feature is wired in.
        ThreadModuleCatalogFactory catalogFactory;
        // Replaces the application's runtime construction (tests).
        RuntimeFactory runtimeFactory;
    };

    // `sessionManager` and `container` must outlive the coordinator. Without a container (and
    // without `options.runtimeFactory`) no runtime is ever built.
    ThreadModuleCoordinator(SessionManager* sessionManager, std::shared_ptr<UserStorage> userStorage,
                            PersistenceController* container, Options options = {}, QObject* parent = nullptr);
    ~ThreadModuleCoordinator() override;

    // The current user's runtime; none while nobody is signed in.
    ThreadModuleRuntime* runtime() const { return m_runtime.get(); }
    const std::optional<QString>& activeUserID() const { return m_activeUserID; }

    // Builds the runtime of the stored user, or keeps it when it is already theirs (then only
    // starts the catalogue, which acts once, and hands the dependencies out again). Cheap when
    // nothing changed: call it whenever a view appears or the application becomes active.
    void activateRuntimeForCurrentUser();
    // Withdraws the dependencies, shuts the runtime down and drops it.
    void deactivateRuntime();

    // Where the dependencies go from now on (held weakly). The current ones are handed over
    // at once, and again, after the replacement has settled, whenever the sink reports that its
    // chats or voice session were replaced.
    void attachDependencySink(ThreadModuleDependencySink* sink);
    // Hands the current dependencies (or none) to the sink.
    void applyRuntimeDependencies();
    // {active user, the runtime's use cases}, or none.
    std::optional<ThreadModuleDependencies> currentDependencies() const;

    // Restarts the delayed reload of the catalogue from the cache. Nothing without a runtime.
    void scheduleLocalReload();
    // Whether a committed write inserted, updated or deleted thread or message rows.
    static bool touchesThreadData(const StoreChangeSet& changes);
    // The stored user ID, trimmed; none when absent or blank.
    std::optional<QString> currentUserID() const;

signals:
    // The runtime was built, replaced or dropped.
    void runtimeChanged();

private:
    std::unique_ptr<ThreadModuleRuntime> makeRuntime(const QString& userID) const;
    void followAuthenticationState(bool isAuthenticated);
    void reloadCatalogFromLocalStore();

    QPointer<SessionManager> m_sessionManager;
    std::shared_ptr<UserStorage> m_userStorage;
    QPointer<PersistenceController> m_container;
    Options m_options;
    std::unique_ptr<ThreadModuleRuntime> m_runtime;
    std::optional<QString> m_activeUserID;
    QPointer<ThreadModuleDependencySink> m_dependencySink;
    QMetaObject::Connection m_sinkConnection;
    QTimer m_localReloadTimer;
};

} // namespace velmor
