#include "backend/LocalEmailCache.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

struct EmailCacheFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};

    QStringList stored() const { return defaults.stringList(LocalEmailCache::storageKey()).value_or(QStringList()); }
    static QString address(int i) { return QStringLiteral("m%1@example.com").arg(i, 3, 10, QLatin1Char('0')); }
};

} // namespace

TEST_F(EmailCacheFixture, StoresLowerCaseWithoutDuplicates)
{
    LocalEmailCache::addEmail(QStringLiteral("Alice@Example.COM"), defaults);
    LocalEmailCache::addEmail(QStringLiteral("alice@example.com"), defaults);
    LocalEmailCache::addEmail(QStringLiteral("ALICE@EXAMPLE.COM"), defaults);
    LocalEmailCache::addEmail(QString(), defaults);
    EXPECT_EQ(stored(), QStringList{QStringLiteral("alice@example.com")});
}

TEST_F(EmailCacheFixture, AtCapacityTheOldestAddressMakesRoom)
{
    for (int i = 0; i < LocalEmailCache::capacity; ++i)
        LocalEmailCache::addEmail(address(i), defaults);
    ASSERT_EQ(stored().size(), LocalEmailCache::capacity);

    // A new address is kept even when it sorts first; the first one recorded goes.
    LocalEmailCache::addEmail(QStringLiteral("aaa@example.com"), defaults);
    QStringList list = stored();
    QSet<QString> now(list.begin(), list.end());
    EXPECT_EQ(now.size(), LocalEmailCache::capacity);
    EXPECT_TRUE(now.contains(QStringLiteral("aaa@example.com")));
    EXPECT_FALSE(now.contains(address(0)));

    // Using an address again makes it recent, so the next addition drops another one.
    LocalEmailCache::addEmail(address(1), defaults);
    LocalEmailCache::addEmail(QStringLiteral("zzz@example.com"), defaults);
    list = stored();
    now = QSet<QString>(list.begin(), list.end());
    EXPECT_EQ(now.size(), LocalEmailCache::capacity);
    EXPECT_TRUE(now.contains(address(1)));
    EXPECT_FALSE(now.contains(address(2)));
}

TEST_F(EmailCacheFixture, SuggestionsMatchThePrefixInAnyCaseSortedAndLimited)
{
    for (const char* email : {"bob@x.io", "Bea@x.io", "ann@x.io", "bert@x.io", "carl@x.io"})
        LocalEmailCache::addEmail(QString::fromLatin1(email), defaults);

    EXPECT_EQ(LocalEmailCache::suggestions(QStringLiteral("B"), 8, defaults),
              (QStringList{QStringLiteral("bea@x.io"), QStringLiteral("bert@x.io"), QStringLiteral("bob@x.io")}));
    EXPECT_EQ(LocalEmailCache::suggestions(QStringLiteral("b"), 2, defaults),
              (QStringList{QStringLiteral("bea@x.io"), QStringLiteral("bert@x.io")}));
    EXPECT_TRUE(LocalEmailCache::suggestions(QString(), 8, defaults).isEmpty());
    EXPECT_TRUE(LocalEmailCache::suggestions(QStringLiteral("b"), 0, defaults).isEmpty());
    EXPECT_TRUE(LocalEmailCache::suggestions(QStringLiteral("zed"), 8, defaults).isEmpty());
}

TEST_F(EmailCacheFixture, ReadsOlderListsLeniently)
{
    defaults.setStringList(LocalEmailCache::storageKey(), {QStringLiteral("X@Y.Z"), QStringLiteral("x@y.z"), QStringLiteral("a@b.c")});
    EXPECT_EQ(LocalEmailCache::suggestions(QStringLiteral("x"), 8, defaults), QStringList{QStringLiteral("x@y.z")});
    LocalEmailCache::addEmail(QStringLiteral("n@e.w"), defaults);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("x@y.z"), QStringLiteral("a@b.c"), QStringLiteral("n@e.w")}));
}
