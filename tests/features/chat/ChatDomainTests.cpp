#include "features/chat/domain/BackgroundTaskAlert.h"
#include "features/chat/domain/BrowserInputAttachmentState.h"
#include "features/chat/domain/ClientMessageID.h"
#include "features/chat/domain/CreateContentStatus.h"
#include "features/chat/domain/ImportError.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmor;

TEST(CreateContentStatusTest, BuildsOnlyFromTheExactSymbolName)
{
    EXPECT_EQ(createContentStatusFromString(u"magnifyingglass"), CreateContentStatus::searchInternet);
    EXPECT_EQ(createContentStatusFromString(u"searchInternet"), std::nullopt);
    EXPECT_EQ(createContentStatusFromString(u" magnifyingglass"), std::nullopt);
    EXPECT_EQ(qHash(CreateContentStatus::createVideo), qHash(QStringLiteral("video.bubble")));
}

TEST(BackgroundTaskAlertTest, EqualByIdentifierAlone)
{
    BackgroundTaskAlert first{QUuid::createUuid(), "t1", "Plans", QDateTime::currentDateTimeUtc()};
    BackgroundTaskAlert renamed = first;
    renamed.threadName = "Other";
    renamed.threadID = "t2";
    EXPECT_EQ(first, renamed);
    EXPECT_NE(first, BackgroundTaskAlert{});
}

TEST(ImportErrorTest, IdentifierKeepsTheFileNameAsGiven)
{
    EXPECT_EQ(ImportError::singleTooLarge(" a b.pdf ", 60'000'000).id(), "singleTooLarge- a b.pdf ");
    EXPECT_EQ(ImportError::singleTooLarge("x.pdf", 1).id(), ImportError::singleTooLarge("x.pdf", 2).id());
    EXPECT_EQ(ImportError::totalTooLarge().id(), "totalTooLarge");
}

TEST(BrowserInputAttachmentStateTest, DisplayTexts)
{
    struct Case {
        QString title, host, url;
        QString displayTitle, displayDetail;
    };
    const Case cases[] = {
        {" Docs \n", " example.com ", "https://example.com/a", "Docs", "example.com"},
        {"  ", " example.com ", "https://example.com/a", "example.com", "example.com"},
        {"", "", " file:///tmp/a.html ", " file:///tmp/a.html ", " file:///tmp/a.html "},
    };
    for (const Case& c : cases) {
        BrowserInputAttachmentState state{c.url, c.title, c.host, c.url};
        EXPECT_EQ(state.displayTitle(), c.displayTitle) << c.title.toStdString();
        EXPECT_EQ(state.displayDetail(), c.displayDetail) << c.title.toStdString();
    }
    EXPECT_FALSE(isAttachableBrowserURL(""));
    EXPECT_TRUE(isAttachableBrowserURL("   "));
    EXPECT_FALSE(isAttachableBrowserURL(" About:Blank\n"));
}

TEST(ClientMessageIDTest, TimeThenEightRandomBytesInLowercaseHex)
{
    const QRegularExpression shape("^[0-9a-f]{24}$");
    const double second = 1'714'550'400.75;
    const QString first = makeClientMessageID(second);
    const QString second2 = makeClientMessageID(second);
    ASSERT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(first.left(8).toUInt(nullptr, 16), 1'714'550'400u);
    EXPECT_EQ(first.left(8), second2.left(8));
    EXPECT_NE(first.mid(8), second2.mid(8));

    // The random part never comes out as zeros.
    QSet<QString> randomParts;
    for (int i = 0; i < 200; ++i) {
        const QString id = makeClientMessageID();
        ASSERT_TRUE(shape.match(id).hasMatch());
        EXPECT_NE(id.mid(8), QString(16, '0'));
        randomParts.insert(id.mid(8));
    }
    EXPECT_EQ(randomParts.size(), 200);

    // Clocks outside the 32-bit range are clamped instead of failing.
    EXPECT_EQ(makeClientMessageID(-5).left(8), "00000000");
    EXPECT_EQ(makeClientMessageID(1e12).left(8), "ffffffff");
}
