#include "app/shell/UpdaterModel.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmor {
namespace {

class UpdaterModelTest : public testing::Test {
protected:
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};

    std::unique_ptr<UpdaterModel> make() { return std::make_unique<UpdaterModel>(defaults); }
};

TEST_F(UpdaterModelTest, FirstStartTurnsEverythingOnWithoutWritingTheDefaults)
{
    auto model = make();
    EXPECT_TRUE(model->autoUpdateEnabled());
    EXPECT_TRUE(model->controller().automaticallyChecksForUpdates());
    EXPECT_TRUE(model->controller().automaticallyDownloadsUpdates());
    EXPECT_EQ(model->controller().updateCheckInterval(), 86400.0);
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
}

TEST_F(UpdaterModelTest, StoredValuesOfTheWrongTypeCountAsAbsent)
{
    defaults.setString(UpdaterModel::autoUpdateEnabledKey, QStringLiteral("false"));
    defaults.setString(UpdaterModel::intervalHoursKey, QStringLiteral("6"));
    auto model = make();
    EXPECT_TRUE(model->autoUpdateEnabled());
    EXPECT_EQ(model->checkIntervalHours(), 24);
    EXPECT_EQ(defaults.string(UpdaterModel::autoUpdateEnabledKey), QStringLiteral("false")) << "not rewritten";
}

TEST_F(UpdaterModelTest, IntervalHasAFloorOfOneHour)
{
    const struct {
        qint64 stored;
        double seconds;
    } cases[] = {{6, 21600.0}, {1, 3600.0}, {0, 3600.0}, {-5, 3600.0}};
    for (const auto& c : cases) {
        defaults.setInteger(UpdaterModel::intervalHoursKey, c.stored);
        auto model = make();
        EXPECT_EQ(model->controller().updateCheckInterval(), c.seconds) << c.stored;
    }

    auto model = make();
    const int resets = model->controller().updateCycleResets();
    model->setCheckIntervalHours(0);
    EXPECT_EQ(model->checkIntervalHours(), 1);
    EXPECT_EQ(model->controller().updateCheckInterval(), 3600.0);
    EXPECT_EQ(defaults.integer(UpdaterModel::intervalHoursKey), 1);
    EXPECT_GT(model->controller().updateCycleResets(), resets);
}

TEST_F(UpdaterModelTest, TurningUpdatesOffPersistsAcrossStarts)
{
    {
        auto model = make();
        const int resets = model->controller().updateCycleResets();
        model->setAutoUpdateEnabled(false);
        EXPECT_FALSE(model->controller().automaticallyChecksForUpdates());
        EXPECT_FALSE(model->controller().automaticallyDownloadsUpdates());
        EXPECT_GT(model->controller().updateCycleResets(), resets);
        EXPECT_EQ(defaults.value(UpdaterModel::autoUpdateEnabledKey), QVariant(false));
    }
    auto next = make();
    EXPECT_FALSE(next->autoUpdateEnabled());
    EXPECT_FALSE(next->controller().automaticallyChecksForUpdates());
}

TEST_F(UpdaterModelTest, CheckingForUpdatesReportsThatItIsNotAvailableHere)
{
    auto model = make();
    const auto result = model->checkForUpdates();
    EXPECT_EQ(result.status, platform::UpdateCheckResult::Status::unavailable);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_FALSE(model->controller().canUpdateItself());
}

} // namespace
} // namespace velmor
