#include "features/models/presentation/ModelSynchronizationCoordinator.h"
#include "FakeModelSynchronization.h"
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

using modeltest::FakeSnapshot;
using modeltest::FakeSynchronization;

struct Fixture {
    std::shared_ptr<FakeSynchronization> service = std::make_shared<FakeSynchronization>(40ms);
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
        bool stale;
        bool unreadable;
        int expectedCalls;
    } cases[] = {
        {false, false, 0},
        {true, false, 1},
        {false, true, 1},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.snapshots->stale = c.stale;
        f.snapshots->unreadable = c.unreadable;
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
