#include "features/models/presentation/ModelManagementViewModel.h"
#include "FakeModelSynchronization.h"
#include "support/TaskOutcome.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>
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

struct FakeManagement : ModelManagementRepositoryProtocol {
    QStringList calls;
    QList<QJsonObject> updates;
    bool fails = false;
    QCoro::Task<> step(QString call)
    {
        calls << call;
        const bool failing = fails;
        co_await QCoro::sleepFor(20ms);
        if (failing)
            throw std::runtime_error("change refused");
    }
    QCoro::Task<> setModelEnabled(QString userID, QString modelID, bool) override
    {
        return step(userID + QLatin1Char('/') + modelID);
    }
    QCoro::Task<> createConfiguration(QString userID, ModelConfigCreateRequest) override { return step(userID); }
    QCoro::Task<> updateConfiguration(QString userID, QString configID, ModelConfigUpdateRequest request) override
    {
        updates << request.toJson();
        return step(userID + QLatin1Char('/') + configID);
    }
    QCoro::Task<> deleteConfiguration(QString userID, QString) override { return step(userID); }
};

struct NoPreferences : ModelSelectionPreferencesRepositoryProtocol {
    QList<RecentModelSelection> listRecentSelections(const QString&) const override { return {}; }
    QCoro::Task<RecentModelSelection> recordRecentSelection(RecordRecentModelSelectionInput) override
    {
        co_return RecentModelSelection {};
    }
    QCoro::Task<> removeRecentSelection(QString, QString) override { co_return; }
};

struct Fixture {
    std::shared_ptr<FakeSynchronization> service = std::make_shared<FakeSynchronization>();
    std::shared_ptr<FakeSnapshot> snapshots = std::make_shared<FakeSnapshot>();
    std::shared_ptr<FakeManagement> management = std::make_shared<FakeManagement>();
    std::shared_ptr<NoPreferences> preferences = std::make_shared<NoPreferences>();
    std::optional<QString> user = QStringLiteral(" user-a\n");
    ModelSynchronizationCoordinator coordinator {SynchronizeModelsUseCase {service},
                                                 LoadModelSelectionSnapshotUseCase {snapshots},
                                                 [this] { return user; }};
    ModelManagementViewModel viewModel {ModelSelectionUseCases {{snapshots}, {}},
                                        ModelSelectionPreferencesUseCases {{preferences}, {preferences}, {preferences}},
                                        ModelManagementUseCases::make(management), &coordinator,
                                        [this] { return user; }};
    QSignalSpy loading {&viewModel, &ModelManagementViewModel::isLoadingChanged};
};

void run(QCoro::Task<> task)
{
    const auto outcome = test::runTask([](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task)));
    ASSERT_TRUE(outcome.succeeded());
}

TEST(ModelManagementViewModel, LoadRefreshesOnlyAStaleSnapshot)
{
    for (const bool stale : {false, true}) {
        Fixture f;
        f.snapshots->stale = stale;
        run(f.viewModel.load());
        EXPECT_EQ(f.service->calls, stale ? 1 : 0);
        EXPECT_EQ(f.loading.count(), stale ? 2 : 0); // true, then false
        EXPECT_FALSE(f.viewModel.isLoading());
        EXPECT_FALSE(f.viewModel.errorMessage().has_value());
    }
}

TEST(ModelManagementViewModel, ErrorTextDoesNotOutliveASuccessfulRefreshOrReload)
{
    Fixture f;
    f.service->fails = true;
    run(f.viewModel.refreshModels());
    ASSERT_TRUE(f.viewModel.errorMessage().has_value()); // the coordinator's text survives the reload
    EXPECT_EQ(f.viewModel.errorMessage(), f.coordinator.lastErrorMessage());

    f.service->fails = false;
    QSignalSpy errors {&f.viewModel, &ModelManagementViewModel::errorMessageChanged};
    run(f.viewModel.refreshModels());
    EXPECT_FALSE(f.viewModel.errorMessage().has_value());
    EXPECT_GE(errors.count(), 1);

    f.snapshots->unreadable = true;
    run(f.viewModel.load());
    ASSERT_TRUE(f.viewModel.errorMessage().has_value());
    f.snapshots->unreadable = false;
    f.snapshots->stale = false;
    run(f.viewModel.load());
    EXPECT_FALSE(f.viewModel.errorMessage().has_value());
}

TEST(ModelManagementViewModel, GuardedChangesRunOneAtATime)
{
    Fixture f;
    QSignalSpy mutating {&f.viewModel, &ModelManagementViewModel::isMutatingChanged};
    QCoro::Task<> first = f.viewModel.setModelEnabled(QStringLiteral("m1"), false);
    EXPECT_TRUE(f.viewModel.isMutating());
    run(f.viewModel.setModelEnabled(QStringLiteral("m2"), true)); // dropped at once
    run(std::move(first));
    EXPECT_EQ(f.management->calls, QStringList {QStringLiteral("user-a/m1")});
    EXPECT_FALSE(f.viewModel.isMutating());
    EXPECT_EQ(mutating.count(), 2);

    // Only the flag travels when a configuration is switched.
    run(f.viewModel.setConfigurationEnabled(QStringLiteral("c1"), true));
    ASSERT_EQ(f.management->updates.size(), 1);
    EXPECT_EQ(f.management->updates.front(), (QJsonObject {{QStringLiteral("is_active"), true}}));

    // A failed change shows its text over the reload; the next change clears it when it starts.
    f.management->fails = true;
    run(f.viewModel.deleteConfiguration(QStringLiteral("c1")));
    EXPECT_EQ(f.viewModel.errorMessage(), std::optional<QString>(QStringLiteral("change refused")));
    f.management->fails = false;
    QCoro::Task<> next = f.viewModel.deleteConfiguration(QStringLiteral("c1"));
    EXPECT_FALSE(f.viewModel.errorMessage().has_value());
    run(std::move(next));
}

TEST(ModelManagementViewModel, NobodySignedIn)
{
    Fixture f;
    f.user = QStringLiteral("  ");
    run(f.viewModel.setModelEnabled(QStringLiteral("m1"), true));
    EXPECT_TRUE(f.management->calls.isEmpty());
    EXPECT_EQ(f.viewModel.errorMessage(), std::optional<QString>(QStringLiteral("The current user is unavailable.")));
    EXPECT_FALSE(f.viewModel.isMutating());
    EXPECT_TRUE(f.viewModel.snapshot().syncStatus.isStale);

    run(f.viewModel.load());
    EXPECT_EQ(f.service->calls, 0);
    EXPECT_EQ(f.loading.count(), 2);
}

TEST(ModelManagementViewModel, AnnouncedSynchronisationReloads)
{
    Fixture f;
    f.snapshots->stale = false;
    const int before = f.snapshots->loads;
    QSignalSpy changed {&f.viewModel, &ModelManagementViewModel::snapshotChanged};
    f.coordinator.synchronize(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    EXPECT_GT(f.snapshots->loads, before);
}

} // namespace
} // namespace velmor
