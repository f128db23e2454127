#include "backend/UserStorage.h"

#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmor::UserStorage;
using velmor::platform::UserDefaults;

namespace {

TEST(UserStorageTest, KeepsTheIDUnderUserIDAsGiven)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    UserStorage storage(defaults);
    EXPECT_EQ(storage.userID(), std::nullopt);

    storage.saveUserID(QStringLiteral("   "));
    EXPECT_EQ(storage.userID(), QStringLiteral("   ")); // blankness is the caller's decision
    storage.saveUserID(QStringLiteral("65f0c1a2b3c4d5e6f7a8b9c0"));
    EXPECT_EQ(defaults.string(QStringLiteral("user_id")), QStringLiteral("65f0c1a2b3c4d5e6f7a8b9c0"));

    storage.clearUserID();
    EXPECT_FALSE(defaults.contains(QStringLiteral("user_id")));
    EXPECT_EQ(storage.userID(), std::nullopt);
}

} // namespace
