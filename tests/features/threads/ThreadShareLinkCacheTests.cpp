// The last share link of each thread and user, kept in the defaults.
#include "features/threads/data/ThreadShareLinkCache.h"

#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

class ThreadShareLinkCacheTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    platform::UserDefaults defaults {folder.filePath(QStringLiteral("defaults.json"))};
    ThreadShareLinkCache cache {defaults};
};

TEST(ThreadShareLinkKeyTest, KeysPutTheTrimmedUserFirstAndNeedBothIDs)
{
    const struct {
        const char* threadID;
        const char* userID;
        std::optional<QString> key;
    } cases[] = {
        {" t1 ", "u1", QStringLiteral("sharelink.u1.t1")},
        {"t1", "\n u1\t", QStringLiteral("sharelink.u1.t1")},
        {"t1", "   ", std::nullopt},
        {"\r\n", "u1", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.threadID);
        EXPECT_EQ(ThreadShareLinkCache::shareLinkDefaultsKey(each.threadID, each.userID), each.key);
    }
}

TEST_F(ThreadShareLinkCacheTest, LinksRoundTripAsDataPerUserAndThread)
{
    const ShareLink bare {"s1", "tok1", std::nullopt, std::nullopt};
    const ShareLink full {"s2", "tok2", "2025-03-08T09:15:30.250Z", "https://velmor.example/s/tok2"};

    cache.storeCachedShareLink(bare, " t1 ", "u1");
    cache.storeCachedShareLink(full, "t1", "u2");

    // Stored as a data value holding only the keys the link has.
    const std::optional<QByteArray> stored = defaults.data(QStringLiteral("sharelink.u1.t1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(QJsonDocument::fromJson(*stored).object(), QJsonObject({{"shareID", "s1"}, {"shareToken", "tok1"}}));

    EXPECT_EQ(cache.loadCachedShareLink("t1", "u1"), bare);
    EXPECT_EQ(cache.loadCachedShareLink("t1", "u2"), full);
    EXPECT_FALSE(cache.loadCachedShareLink("t2", "u1"));

    // Nothing given keeps what is there; a newer link replaces it.
    cache.storeCachedShareLink(std::nullopt, "t1", "u1");
    EXPECT_EQ(cache.loadCachedShareLink("t1", "u1"), bare);
    cache.storeCachedShareLink(full, "t1", "u1");
    EXPECT_EQ(cache.loadCachedShareLink("t1", "u1"), full);

    // A blank ID stores nothing and finds nothing.
    const QStringList keysBefore = defaults.storedKeys();
    cache.storeCachedShareLink(full, "t1", " ");
    EXPECT_EQ(defaults.storedKeys(), keysBefore);
    EXPECT_FALSE(cache.loadCachedShareLink("t1", " "));
}

TEST_F(ThreadShareLinkCacheTest, EntriesThatDoNotReadAsALinkLoadAsNothingAndStay)
{
    const struct {
        const char* key;
        QVariant value;
    } cases[] = {
        {"sharelink.u1.no-token", QByteArray(R"({"shareID": "s1"})")},
        {"sharelink.u1.token-number", QByteArray(R"({"shareID": "s1", "shareToken": 7})")},
        {"sharelink.u1.expiry-number", QByteArray(R"({"shareID": "s1", "shareToken": "t", "expiresAt": 7})")},
        {"sharelink.u1.not-json", QByteArray("{")},
        {"sharelink.u1.a-string", QStringLiteral(R"({"shareID": "s1", "shareToken": "t"})")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.key);
        defaults.setValue(each.key, each.value);
        const QString thread = QString::fromLatin1(each.key).section(QLatin1Char('.'), 2);
        EXPECT_FALSE(cache.loadCachedShareLink(thread, "u1"));
        EXPECT_TRUE(defaults.contains(each.key));
    }

    // Unknown keys are ignored, and null counts as absent.
    defaults.setData("sharelink.u1.extra", R"({"shareID": "s1", "shareToken": "t", "shareURL": null, "more": true})");
    EXPECT_EQ(cache.loadCachedShareLink("extra", "u1"), (ShareLink {"s1", "t", std::nullopt, std::nullopt}));
}

} // namespace
