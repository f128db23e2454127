// The coordinator following the session: one runtime per signed-in user, rebuilt on a user
// change and dropped on sign-out, the dependencies handed on and withdrawn in step, and one
// catalogue reload 80 ms after the last of a burst of thread or message saves.
#include "FakeThreadModuleAPI.h"

#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "features/threads/data/ThreadLocalStore.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "store/PersistenceController.h"
#include "store/StoreChangeSet.h"
#include "support/TaskOutcome.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "support/LoopbackServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

// Stands in for the catalogue feature; logs what the coordinator asks of it.
class RecordingCatalog : public ThreadModuleCatalog {
public:
    RecordingCatalog(QString userID, QStringList& log, QList<qint64>& reloadTimes, const QElapsedTimer& clock)
        : m_userID(std::move(userID)), m_log(log), m_reloadTimes(reloadTimes), m_clock(clock)
    {
    }
    void start() override { m_log << "start " + m_userID; }
    void reloadFromLocalStore() override
    {
        m_log << "reload " + m_userID;
        m_reloadTimes << m_clock.elapsed();
    }
    void stop() override { m_log << "stop " + m_userID; }

private:
    QString m_userID;
    QStringList& m_log;
    QList<qint64>& m_reloadTimes;
    const QElapsedTimer& m_clock;
};

// Stands in for the chats and the voice session; logs what reaches them.
class RecordingSink : public ThreadModuleDependencySink {
public:
    explicit RecordingSink(QStringList& log) : m_log(log) {}
    void applyThreadModuleDependencies(const std::optional<ThreadModuleDependencies>& dependencies) override
    {
        m_log << (dependencies ? "deps " + dependencies->userID : QStringLiteral("deps none"));
        last = dependencies;
    }
    std::optional<ThreadModuleDependencies> last;

private:
    QStringList& m_log;
};

void settle(int ms = 20)
{
    test::LoopbackServer::waitUntil([] { return false; }, ms);
}

AuthenticatedSession sessionFor(const QString& userID)
{
    return AuthenticatedSession{"access-" + userID, "refresh-" + userID, "bearer", userID};
}

struct Harness {
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults);
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessionManager{tokens, users};
    PersistenceController controller{folder.filePath(QStringLiteral("Tarvo.sqlite"))};

    QElapsedTimer clock;
    QStringList log;
    QList<qint64> reloadTimes;
    int runtimesBuilt = 0;

    ThreadModuleCoordinator::Options options()
    {
        clock.start();
        ThreadModuleCoordinator::Options options;
        options.catalogFactory = [this](const QString& userID, const ThreadModuleUseCases&, int pageSize) {
            EXPECT_EQ(pageSize, 30);
            return std::make_unique<RecordingCatalog>(userID, log, reloadTimes, clock);
        };
        options.runtimeFactory = [this, factory = options.catalogFactory](const QString& userID) {
            ++runtimesBuilt;
            log << "build " + userID;
            ThreadModuleRuntime::Collaborators parts{
                std::make_shared<test::FakeThreadModuleAPI>(), std::make_shared<ThreadLocalStore>(controller),
                std::make_shared<ThreadSyncMetadataStore>(folder.filePath(QStringLiteral("metadata")))};
            return std::make_unique<ThreadModuleRuntime>(userID, std::move(parts), factory, 30);
        };
        return options;
    }
};

QCoro::Task<> storeSummary(std::shared_ptr<ThreadLocalStoreProtocol> store, ConversationThreadSummary summary,
                           std::shared_ptr<bool> stored)
{
    QList<ConversationThreadSummary> summaries;
    summaries.append(summary);
    co_await store->upsertThreadSummaries(summaries, QStringLiteral("u1"));
    *stored = true;
}

StoreChangeSet savedRows(StoreEntity entity)
{
    StoreChangeSet changes;
    changes.recordInsert(entity, 1);
    return changes;
}

} // namespace

TEST(ThreadModuleCoordinatorTest, OneRuntimePerSignedInUserRebuiltOnAChangeOfUser)
{
    Harness h;
    h.sessionManager.saveSession(sessionFor("u1"));
    ThreadModuleCoordinator coordinator(&h.sessionManager, h.users, &h.controller, h.options());

    // Stored credentials: the runtime exists at once; the session's first state keeps it.
    ASSERT_TRUE(coordinator.runtime());
    ThreadModuleRuntime* first = coordinator.runtime();
    settle();
    EXPECT_EQ(coordinator.runtime(), first);
    EXPECT_EQ(h.runtimesBuilt, 1);
    EXPECT_EQ(coordinator.runtime()->userID(), "u1");

    RecordingSink sink(h.log);
    coordinator.attachDependencySink(&sink);
    ASSERT_TRUE(sink.last);
    EXPECT_EQ(sink.last->useCases.catalog.loadLocal, first->useCases().catalog.loadLocal);
    EXPECT_EQ(h.log, (QStringList{"build u1", "start u1", "start u1", "deps u1"}));

    // Another user signs in: dependencies withdrawn, the old runtime shut down, a new one built.
    h.log.clear();
    h.sessionManager.saveSession(sessionFor("u2"));
    settle();
    ASSERT_TRUE(coordinator.runtime());
    EXPECT_EQ(coordinator.activeUserID(), QStringLiteral("u2"));
    EXPECT_EQ(h.log, (QStringList{"deps none", "stop u1", "build u2", "deps u2", "start u2"}));
    EXPECT_NE(sink.last->useCases.catalog.loadLocal, nullptr);
    EXPECT_EQ(sink.last->useCases.catalog.loadLocal, coordinator.runtime()->useCases().catalog.loadLocal);

    // Replaced chats get the dependencies again once the replacement has settled.
    h.log.clear();
    emit sink.dependencyTargetsReplaced();
    EXPECT_TRUE(h.log.isEmpty());
    settle();
    EXPECT_EQ(h.log, QStringList{"deps u2"});

    // Signing out takes the runtime down; activation without credentials does nothing.
    h.log.clear();
    h.sessionManager.signOut();
    settle();
    EXPECT_FALSE(coordinator.runtime());
    EXPECT_FALSE(coordinator.activeUserID());
    EXPECT_EQ(h.log, (QStringList{"deps none", "stop u2"}));
    coordinator.activateRuntimeForCurrentUser();
    EXPECT_FALSE(coordinator.runtime());

    // A stored user ID of spaces counts as none.
    h.users->saveUserID(QStringLiteral("   "));
    EXPECT_EQ(coordinator.currentUserID(), std::nullopt);
    coordinator.activateRuntimeForCurrentUser();
    EXPECT_FALSE(coordinator.runtime());
    EXPECT_EQ(h.runtimesBuilt, 2);
}

TEST(ThreadModuleCoordinatorTest, BurstsOfThreadSavesReloadTheCatalogueOnceAfter80ms)
{
    Harness h;
    h.sessionManager.saveSession(sessionFor("u1"));
    ThreadModuleCoordinator coordinator(&h.sessionManager, h.users, &h.controller, h.options());
    settle();

    // Two saves 50 ms apart: one reload, not before 80 ms after the second.
    emit h.controller.didSave(savedRows(StoreEntity::ThreadEntity));
    settle(50);
    const qint64 second = h.clock.elapsed();
    emit h.controller.didSave(savedRows(StoreEntity::MessageEntity));
    ASSERT_TRUE(test::LoopbackServer::waitUntil([&] { return !h.reloadTimes.isEmpty(); }));
    settle(150);
    ASSERT_EQ(h.reloadTimes.size(), 1);
    EXPECT_GE(h.reloadTimes.first() - second, 80);
    EXPECT_LT(h.reloadTimes.first() - second, 400);

    // Rows of other entities change nothing.
    emit h.controller.didSave(savedRows(StoreEntity::ModelCatalogEntity));
    settle(150);
    EXPECT_EQ(h.reloadTimes.size(), 1);

    // A real write of the runtime's cache reaches the catalogue the same way.
    ConversationThreadSummary summary;
    summary.id = ConversationThreadID("t1");
    summary.llmProvider = QStringLiteral("openai");
    auto stored = std::make_shared<bool>(false);
    auto task = storeSummary(coordinator.runtime()->repository()->localStore(), summary, stored);
    ASSERT_TRUE(test::LoopbackServer::waitUntil([&] { return *stored; }));
    EXPECT_TRUE(test::LoopbackServer::waitUntil([&] { return h.reloadTimes.size() == 2; }));

    // A reload still pending when the user signs out never runs; saves without a runtime
    // schedule nothing.
    emit h.controller.didSave(savedRows(StoreEntity::ThreadEntity));
    settle(10);
    h.sessionManager.signOut();
    settle(150);
    emit h.controller.didSave(savedRows(StoreEntity::ThreadEntity));
    settle(150);
    EXPECT_EQ(h.reloadTimes.size(), 2);
}

TEST(ThreadModuleCoordinatorTest, ProjectThreadListsAreCheckedAndKeptInTheUsersCache)
{
    QTemporaryDir folder;
    PersistenceController controller(folder.filePath(QStringLiteral("Tarvo.sqlite")));
    auto api = std::make_shared<test::FakeThreadModuleAPI>();
    auto store = std::make_shared<ThreadLocalStore>(controller);
    ThreadModuleRuntime runtime(QStringLiteral("u1"),
                                {api, store, std::make_shared<ThreadSyncMetadataStore>(folder.filePath("metadata"))},
                                {}, 30);
    api->answer("fetchThreadCursorPage",
                QJsonObject{{"threads", QJsonArray{QJsonObject{{"thread_id", "t1"},
                                                               {"llm_provider", "openai"},
                                                               {"type", "project"},
                                                               {"project_id", "p1"},
                                                               {"updated_at", "2024-05-01T10:00:00.000Z"}}}},
                            {"limit", 100},
                            {"has_more", false}});

    struct Case {
        const char* name;
        QString projectID;
        int pageSize;
        std::optional<ThreadModuleDomainError::Kind> refusal;
        QString request;
    };
    const Case cases[] = {
        {"trimmed project, type project", " p1 ", 30, std::nullopt, "fetchThreadCursorPage 30 - p1 project"},
        {"page size lowered", "p1", 500, std::nullopt, "fetchThreadCursorPage 100 - p1 project"},
        {"page size 0", "p1", 0, ThreadModuleDomainError::Kind::invalidPageSize, {}},
        {"blank project", " \n", 30, ThreadModuleDomainError::Kind::missingProjectID, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api->calls.clear();
        auto outcome = test::runTask(runtime.projectThreadCatalog().execute(c.projectID, c.pageSize, std::nullopt));
        if (c.refusal) {
            ASSERT_TRUE(outcome.errorAs<ThreadModuleDomainError>());
            EXPECT_EQ(outcome.errorAs<ThreadModuleDomainError>()->kind(), *c.refusal);
            EXPECT_TRUE(api->calls.isEmpty());
            continue;
        }
        ASSERT_TRUE(outcome.succeeded()) << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(api->calls, QStringList{c.request});
        ASSERT_EQ(outcome.value->threads.size(), 1);
        EXPECT_EQ(outcome.value->threads.first().ownerUserID, "u1");
    }
    const auto cached = test::runTask(store->fetchThreadSummaries(QStringLiteral("u1")));
    ASSERT_TRUE(cached.succeeded());
    ASSERT_EQ(cached.value->size(), 1);
    EXPECT_EQ(cached.value->first().projectID, QStringLiteral("p1"));
    const auto recorded = test::runTask(runtime.metadataStore()->metadata(QStringLiteral("u1"), QStringLiteral("t1")));
    ASSERT_TRUE(recorded.succeeded());
    EXPECT_EQ(recorded.value->remoteUpdatedAt, QDateTime::fromString("2024-05-01T10:00:00.000Z", Qt::ISODateWithMs));
}
