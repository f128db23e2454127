#include "features/models/presentation/ModelSynchronizationCoordinator.h"
#include "platform/Error.h"
#include "support/TaskOutcome.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace velmor {
namespace {

// A service stand-in: each call takes a little while, then succeeds or fails.
struct FakeSynchronization : ModelSynchronizationRepositoryProtocol {
    int calls = 0;
    QStringList users;
    bool fails = false;

    QCoro::Task<ModelSyncSnapshot> synchronize(QString userID) override
    {
        ++calls;
        users << userID;
        const bool failing = fails;
        co_await QCoro::sleepFor(40ms);
        if (failing)
            throw std::runtime_error("service unavailable");
        co_return ModelSyncSnapshot {};
    }
};

struct FakeSnapshot : ModelSelectionRepositoryProtocol {
    enum class State { fresh, stale, unreadable } state = State::stale;
    mutable int loads = 0;

    ModelSelectionSnapshot loadSnapshot(const QString&) const override
    {
        ++loads;
        if (state == State::unreadable)
            throw std::runtime_error("store unreadable");
        ModelSelectionSnapshot snapshot;
        snapshot.syncStatus.isStale = state == State::stale;
        return snapshot;
    }
};

struct Fixture {
    std::shared_ptr<FakeSynchronization> service = std::make_shared<FakeSynchronization>();
    std::shared_ptr<FakeSnapshot> snapshots = std::make_shared<FakeSnapshot>();
    std::optional<QString> user = QStringLiteral("  user-a\n");
    ModelSynchronizationCoordinator coordinator {SynchronizeModelsUseCase {service},
                                                 LoadModelSelectionSnapshotUseCase {snapshots},
                                                 [this] { return user; }};
    QSignalSpy announced {&coordinator, &ModelSynchronizationCoordinator::modelSnapshotDidSynchronize};

    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator.isSynchronizing(); }, 5000));
        QTest::qWait(80); // any superseded call finishes too
    }
};

TEST(ModelSynchronizationCoordinator, TwoRequestsForTheSameUserShareOneCall)
{
    Fixture f;
    f.coordinator.synchronize(true);
    EXPECT_TRUE(f.coordinator.isSynchronizing());
    f.coordinator.synchronize(true);
    f.coordinator.synchronize(false);
    f.settle();

    EXPECT_EQ(f.service->calls, 1);
    EXPECT_EQ(f.service->users, QStringList {QStringLiteral("user-a")});
    ASSERT_EQ(f.announced.count(), 1);
    EXPECT_EQ(f.announced.at(0).at(0).toString(), QStringLiteral("user-a"));
    EXPECT_FALSE(f.coordinator.lastErrorMessage().has_value());
}

TEST(ModelSynchronizationCoordinator, FreshnessDecidesWhetherAnUnforcedRequestReachesTheService)
{
    const struct {
        FakeSnapshot::State state;
        int expectedCalls;
    } cases[] = {
        {FakeSnapshot::State::fresh, 0},
        {FakeSnapshot::State::stale, 1},
        {FakeSnapshot::State::unreadable, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.snapshots->state = c.state;
        const auto outcome = test::runTask(f.coordinator.synchronize(QStringLiteral("user-a"), false));
        ASSERT_TRUE(outcome.succeeded());
        EXPECT_TRUE(*outcome.value);
        EXPECT_EQ(f.service->calls, c.expectedCalls);
        EXPECT_EQ(f.announced.count(), c.expectedCalls);
        EXPECT_FALSE(f.coordinator.isSynchronizing());
    }
}

TEST(ModelSynchronizationCoordinator, DirectForcedCallsEachReachTheServiceAndAnnounce)
{
    Fixture f;
    f.coordinator.synchronize(true);
    const auto outcome = test::runTask(f.coordinator.synchronize(QStringLiteral("user-a"), true));
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_TRUE(*outcome.value);
    f.settle();
    EXPECT_EQ(f.service->calls, 2);
    EXPECT_EQ(f.announced.count(), 2);
}

TEST(ModelSynchronizationCoordinator, FailureSetsTheTextUntilTheNextStart)
{
    Fixture f;
    f.service->fails = true;
    const auto failed = test::runTask(f.coordinator.synchronize(QStringLiteral("user-a"), true));
    ASSERT_TRUE(failed.succeeded());
    EXPECT_FALSE(*failed.value);
    ASSERT_TRUE(f.coordinator.lastErrorMessage().has_value());
    EXPECT_EQ(f.announced.count(), 0);

    f.service->fails = false;
    f.coordinator.synchronize(true);
    EXPECT_FALSE(f.coordinator.lastErrorMessage().has_value()); // cleared before the outcome is known
    f.settle();
    EXPECT_EQ(f.announced.count(), 1);
}

TEST(ModelSynchronizationCoordinator, SupersededOrSignedOutSynchronisationsStaySilent)
{
    for (const bool failing : {false, true}) {
        // Another user replaces the running one: only the newer outcome counts.
        Fixture f;
        f.service->fails = failing;
        f.coordinator.synchronize(true);
        f.user = QStringLiteral("user-b");
        f.coordinator.synchronize(true);
        f.settle();
        EXPECT_EQ(f.service->users, (QStringList {QStringLiteral("user-a"), QStringLiteral("user-b")}));
        if (failing) {
            EXPECT_EQ(f.announced.count(), 0);
            EXPECT_TRUE(f.coordinator.lastErrorMessage().has_value());
        } else {
            ASSERT_EQ(f.announced.count(), 1);
            EXPECT_EQ(f.announced.at(0).at(0).toString(), QStringLiteral("user-b"));
        }

        // Reset (sign-out) during a call: cleared at once, nothing set when it returns.
        Fixture g;
        g.service->fails = failing;
        g.coordinator.synchronize(true);
        g.user = std::nullopt;
        g.coordinator.synchronize(true); // no user: resets
        EXPECT_FALSE(g.coordinator.isSynchronizing());
        QTest::qWait(100);
        EXPECT_EQ(g.announced.count(), 0);
        EXPECT_FALSE(g.coordinator.lastErrorMessage().has_value());
        EXPECT_FALSE(g.coordinator.isSynchronizing());
    }
}

TEST(ModelSynchronizationCoordinator, BlankProviderValueIsNoUser)
{
    Fixture f;
    f.user = QStringLiteral(" \n ");
    EXPECT_FALSE(f.coordinator.currentUserID().has_value());
    const auto outcome = test::runTask(f.coordinator.synchronize(QStringLiteral("user-a"), true));
    EXPECT_FALSE(*outcome.value);
    EXPECT_EQ(f.service->calls, 0);
}

} // namespace
} // namespace velmor
