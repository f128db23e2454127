#include "backend/PlayerThemePreset.h"
#include "backend/UserStateManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

struct DefaultsFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
};

} // namespace

TEST(UserStateManager, PlayerThemePresetKeyTrimsAndFallsBackToGlobal)
{
    EXPECT_EQ(UserStateManager::playerThemePresetKey(std::nullopt), QStringLiteral("global_playerThemePreset"));
    EXPECT_EQ(UserStateManager::playerThemePresetKey(QString()), QStringLiteral("global_playerThemePreset"));
    EXPECT_EQ(UserStateManager::playerThemePresetKey(QStringLiteral(" \t\n ")), QStringLiteral("global_playerThemePreset"));
    EXPECT_EQ(UserStateManager::playerThemePresetKey(QStringLiteral("  64f0a1b2c3d4e5f6a7b8c9d0\n")),
              QStringLiteral("64f0a1b2c3d4e5f6a7b8c9d0_playerThemePreset"));
}

TEST_F(DefaultsFixture, ThemePresetIsStoredAsItsRawValue)
{
    UserStateManager::savePlayerThemePreset(PlayerThemePreset::warmVintage, QStringLiteral(" u1 "), defaults);
    EXPECT_EQ(defaults.string(QStringLiteral("u1_playerThemePreset")), QStringLiteral("warmVintage"));
    EXPECT_EQ(UserStateManager::playerThemePreset(QStringLiteral("u1"), defaults), PlayerThemePreset::warmVintage);
    EXPECT_FALSE(UserStateManager::playerThemePreset(std::nullopt, defaults));

    defaults.setString(QStringLiteral("global_playerThemePreset"), QStringLiteral("Metal"));
    EXPECT_FALSE(UserStateManager::playerThemePreset(std::nullopt, defaults)) << "raw values are exact";
}

TEST_F(DefaultsFixture, LoginStateAdvancesFromUnseenToFirstToHas)
{
    const QString user = QStringLiteral("64f0a1b2c3d4e5f6a7b8c9d0");
    EXPECT_EQ(UserStateManager::loginStateKey(user), user + QStringLiteral("_loginstate"));
    EXPECT_EQ(UserStateManager::loginStateKey(QString()), QStringLiteral("_loginstate"));
    EXPECT_FALSE(UserStateManager::loginState(user, defaults));

    EXPECT_FALSE(UserStateManager::recordLogin(user, defaults));
    EXPECT_EQ(UserStateManager::loginState(user, defaults), QStringLiteral("firstLogin"));
    EXPECT_EQ(UserStateManager::recordLogin(user, defaults), QStringLiteral("firstLogin"));
    EXPECT_EQ(UserStateManager::loginState(user, defaults), QStringLiteral("hasLogin"));
    EXPECT_EQ(UserStateManager::recordLogin(user, defaults), QStringLiteral("hasLogin"));
    EXPECT_EQ(UserStateManager::loginState(user, defaults), QStringLiteral("hasLogin"));
    // The ID is used as given.
    EXPECT_FALSE(UserStateManager::loginState(QStringLiteral(" ") + user, defaults));
}

TEST(PlayerThemePreset, RawValuesRoundTripInCaseOrder)
{
    const char* raw[] = {"metal", "silver", "warmVintage", "midnight", "roseGold", "stealth"};
    ASSERT_EQ(allPlayerThemePresets.size(), std::size(raw));
    for (size_t i = 0; i < std::size(raw); ++i) {
        EXPECT_EQ(toString(allPlayerThemePresets[i]), QString::fromLatin1(raw[i]));
        EXPECT_EQ(playerThemePresetFromString(QString::fromLatin1(raw[i])), allPlayerThemePresets[i]);
    }
    EXPECT_FALSE(playerThemePresetFromString(QStringLiteral("gold")));
}
