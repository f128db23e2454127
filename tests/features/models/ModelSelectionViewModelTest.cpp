#include "features/models/presentation/ModelSelectionViewModel.h"
#include "FakeModelSynchronization.h"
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

struct FakePreferences : ModelSelectionPreferencesRepositoryProtocol {
    QList<RecordRecentModelSelectionInput> recorded;
    bool fails = false;
    QList<RecentModelSelection> listRecentSelections(const QString&) const override { return {}; }
    QCoro::Task<RecentModelSelection> recordRecentSelection(RecordRecentModelSelectionInput input) override
    {
        recorded << input;
        const bool failing = fails;
        co_await QCoro::sleepFor(5ms);
        if (failing)
            throw std::runtime_error("cannot remember");
        co_return RecentModelSelection {};
    }
    QCoro::Task<> removeRecentSelection(QString, QString) override { co_return; }
};

struct Fixture {
    std::shared_ptr<FakeSynchronization> service = std::make_shared<FakeSynchronization>();
    std::shared_ptr<FakeSnapshot> snapshots = std::make_shared<FakeSnapshot>();
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::optional<QString> user = QStringLiteral("user-a ");
    ModelSynchronizationCoordinator coordinator {SynchronizeModelsUseCase {service},
                                                 LoadModelSelectionSnapshotUseCase {snapshots},
                                                 [this] { return user; }};
    ModelSelectionViewModel viewModel {ModelSelectionUseCases {{snapshots}, {}},
                                       ModelSelectionPreferencesUseCases {{preferences}, {preferences}, {preferences}},
                                       &coordinator, [this] { return user; }};
    QSignalSpy refreshing {&viewModel, &ModelSelectionViewModel::isRefreshingChanged};
};

template<class T>
T run(QCoro::Task<T> task)
{
    auto outcome = test::runTask(std::move(task));
    EXPECT_TRUE(outcome.succeeded());
    return *outcome.value;
}

void runVoid(QCoro::Task<> task)
{
    QCoro::Task<bool> wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task));
    EXPECT_TRUE(run(std::move(wrapped)));
}

ResolvedBaseModel baseModel(ModelBaseAvailability availability = ModelBaseAvailability::available)
{
    ResolvedBaseModel resolved;
    resolved.model.modelID = QStringLiteral("m1");
    resolved.model.name = QStringLiteral("Model One");
    resolved.model.provider = QStringLiteral("openai");
    resolved.availability = availability;
    return resolved;
}

TEST(ModelSelectionViewModel, LoadAsksForASynchronisationOnlyWhenStale)
{
    for (const bool stale : {false, true}) {
        Fixture f;
        f.snapshots->stale = stale;
        runVoid(f.viewModel.loadSnapshot());
        EXPECT_EQ(f.refreshing.count(), stale ? 2 : 0);
        EXPECT_EQ(f.snapshots->loads, stale ? 3 : 1); // its own reloads, plus the coordinator's check
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.coordinator.isSynchronizing(); }, 5000));
        EXPECT_EQ(f.service->calls, stale ? 1 : 0);
        EXPECT_FALSE(f.viewModel.isLoading());
        EXPECT_FALSE(f.viewModel.isRefreshing());
    }
}

TEST(ModelSelectionViewModel, ForcedRefreshShowsAFailedSynchronisationAndAGoodReloadClearsIt)
{
    Fixture f;
    f.service->fails = true;
    runVoid(f.viewModel.refreshModels(true));
    EXPECT_EQ(f.viewModel.errorMessage(), f.coordinator.lastErrorMessage());
    ASSERT_TRUE(f.viewModel.errorMessage().has_value());
    EXPECT_FALSE(f.viewModel.isRefreshing());

    f.service->fails = false;
    runVoid(f.viewModel.refreshModels(true));
    EXPECT_FALSE(f.viewModel.errorMessage().has_value());

    f.snapshots->unreadable = true;
    f.snapshots->stale = false;
    runVoid(f.viewModel.refreshModels(false));
    EXPECT_TRUE(f.viewModel.errorMessage().has_value());
    EXPECT_TRUE(f.viewModel.snapshot().syncStatus.isStale); // the empty snapshot
}

TEST(ModelSelectionViewModel, PicksReachTheChatWhetherOrNotTheyAreRemembered)
{
    Fixture f;
    for (const auto availability : {ModelBaseAvailability::disabledByUser, ModelBaseAvailability::inactiveInCatalog,
                                    ModelBaseAvailability::missingFromCatalog}) {
        EXPECT_FALSE(run(f.viewModel.selectBaseModel(baseModel(availability), std::nullopt, std::nullopt)).has_value());
    }
    EXPECT_TRUE(f.preferences->recorded.isEmpty());

    auto picked = run(f.viewModel.selectBaseModel(baseModel(), std::nullopt, std::nullopt));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->executionSelection.baseModelID, QStringLiteral("m1"));
    ASSERT_EQ(f.preferences->recorded.size(), 1);
    EXPECT_EQ(f.preferences->recorded.front().userID, QStringLiteral("user-a"));
    EXPECT_EQ(f.preferences->recorded.front().baseModelName, QStringLiteral("Model One"));

    f.preferences->fails = true;
    picked = run(f.viewModel.selectBaseModel(baseModel(), std::nullopt, std::nullopt));
    EXPECT_TRUE(picked.has_value());
    EXPECT_EQ(f.viewModel.errorMessage(), std::optional<QString>(QStringLiteral("cannot remember")));

    f.user = std::nullopt;
    picked = run(f.viewModel.selectBaseModel(baseModel(), std::nullopt, std::nullopt));
    EXPECT_TRUE(picked.has_value());
    EXPECT_EQ(f.preferences->recorded.size(), 2);
}

} // namespace
} // namespace velmor
