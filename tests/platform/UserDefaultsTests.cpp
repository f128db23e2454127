#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmor::platform::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("prefs/defaults.json")); }
    QJsonObject fileContents() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QTemporaryDir m_dir;
};

TEST_F(UserDefaultsTest, EveryTypeSurvivesAReloadUnderItsExactKey)
{
    const QByteArray bytes("{\"a\":1}\0\xff", 9);
    {
        UserDefaults defaults(path());
        defaults.setString(QStringLiteral("user_id"), QStringLiteral("  abc  "));
        defaults.setBool(QStringLiteral("ShowStatusBarIcon"), false);
        defaults.setInteger(QStringLiteral("autoUpdateIntervalHours"), 9007199254740993LL);
        defaults.setDouble(QStringLiteral("ratio"), 0.25);
        defaults.setData(QStringLiteral("app_token"), bytes);
        defaults.setStringList(QStringLiteral("cached_member_emails"), {QStringLiteral("a@b.c"), QString()});
        defaults.setString(QStringLiteral("sharelink.thread/1.2"), QStringLiteral("https://x/y"));
        defaults.setString(QStringLiteral("looks like data"), QStringLiteral("AAEC"));
    }
    UserDefaults reloaded(path());
    EXPECT_EQ(reloaded.string(QStringLiteral("user_id")), QStringLiteral("  abc  "));
    EXPECT_TRUE(reloaded.contains(QStringLiteral("ShowStatusBarIcon")));
    EXPECT_FALSE(reloaded.boolValue(QStringLiteral("ShowStatusBarIcon")));
    EXPECT_EQ(reloaded.integer(QStringLiteral("autoUpdateIntervalHours")), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(reloaded.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(reloaded.data(QStringLiteral("app_token")), bytes);
    EXPECT_EQ(reloaded.stringList(QStringLiteral("cached_member_emails")), (QStringList{QStringLiteral("a@b.c"), QString()}));
    EXPECT_EQ(reloaded.string(QStringLiteral("sharelink.thread/1.2")), QStringLiteral("https://x/y"));
    // A string stays a string and data stays data.
    EXPECT_EQ(reloaded.data(QStringLiteral("looks like data")), std::nullopt);
    EXPECT_EQ(reloaded.string(QStringLiteral("app_token")), std::nullopt);
    EXPECT_EQ(reloaded.storedKeys().size(), 8);
}

TEST_F(UserDefaultsTest, ReadsConvertBetweenTypesLikeThePlatformStore)
{
    UserDefaults defaults(path());
    defaults.setString(QStringLiteral("s-true"), QStringLiteral("YES"));
    defaults.setString(QStringLiteral("s-num"), QStringLiteral(" 42 "));
    defaults.setString(QStringLiteral("s-text"), QStringLiteral("hello"));
    defaults.setInteger(QStringLiteral("i"), 7);
    defaults.setDouble(QStringLiteral("d"), 2.75);
    defaults.setStringList(QStringLiteral("list"), {QStringLiteral("x")});

    struct Case {
        const char* key;
        bool boolean;
        qint64 integer;
        double real;
        std::optional<QString> string;
    };
    const Case cases[] = {
        {"s-true", true, 0, 0.0, QStringLiteral("YES")},
        {"s-num", false, 42, 42.0, QStringLiteral(" 42 ")},
        {"s-text", false, 0, 0.0, QStringLiteral("hello")},
        {"i", true, 7, 7.0, QStringLiteral("7")},
        {"d", true, 2, 2.75, QStringLiteral("2.75")},
        {"list", false, 0, 0.0, std::nullopt},
        {"absent", false, 0, 0.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(defaults.boolValue(key), c.boolean);
        EXPECT_EQ(defaults.integer(key), c.integer);
        EXPECT_DOUBLE_EQ(defaults.doubleValue(key), c.real);
        EXPECT_EQ(defaults.string(key), c.string);
    }
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerOnlyWhileNothingIsStoredAndAreNeverWritten)
{
    UserDefaults defaults(path());
    defaults.registerDefaults({{QStringLiteral("ShowStatusBarIcon"), true}, {QStringLiteral("voice"), QStringLiteral("coral")}});
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("ShowStatusBarIcon")));
    EXPECT_EQ(defaults.string(QStringLiteral("voice")), QStringLiteral("coral"));

    defaults.setBool(QStringLiteral("ShowStatusBarIcon"), false);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("ShowStatusBarIcon")));
    defaults.remove(QStringLiteral("ShowStatusBarIcon"));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("ShowStatusBarIcon")));

    defaults.setString(QStringLiteral("other"), QStringLiteral("x"));
    EXPECT_EQ(fileContents().keys(), QStringList{QStringLiteral("other")});
    EXPECT_EQ(UserDefaults(path()).string(QStringLiteral("voice")), std::nullopt);
}

TEST_F(UserDefaultsTest, ChangedIsEmittedOnlyWhenTheStoredValueChanges)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.setString(QStringLiteral("k.1"), QStringLiteral("a"));
    defaults.setString(QStringLiteral("k.1"), QStringLiteral("a"));   // same value
    defaults.setData(QStringLiteral("k.1"), QByteArray("a"));         // same bytes, other type
    defaults.remove(QStringLiteral("k.1"));
    defaults.remove(QStringLiteral("k.1"));                            // already gone
    defaults.setValue(QStringLiteral("k.2"), QVariant(5));
    defaults.setValue(QStringLiteral("k.2"), QVariant());              // invalid removes
    ASSERT_EQ(spy.count(), 5);
    const QStringList keys{spy.at(0).at(0).toString(), spy.at(1).at(0).toString(), spy.at(2).at(0).toString(),
                           spy.at(3).at(0).toString(), spy.at(4).at(0).toString()};
    EXPECT_EQ(keys, (QStringList{"k.1", "k.1", "k.1", "k.2", "k.2"}));
    EXPECT_FALSE(defaults.contains(QStringLiteral("k.2")));
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsSetAsideAndTheStoreStartsEmpty)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    UserDefaults defaults(path());
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
    EXPECT_TRUE(QFile::exists(path() + QStringLiteral(".corrupt")));
    defaults.setString(QStringLiteral("user_id"), QStringLiteral("u"));
    EXPECT_EQ(UserDefaults(path()).string(QStringLiteral("user_id")), QStringLiteral("u"));
}

} // namespace
