#include "ChatTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

BrowserTabViewModel tab(std::optional<QString> url, QString title = {})
{
    BrowserTabViewModel t;
    t.id = "tab";
    if (url)
        t.currentURL = QUrl(*url);
    t.pageTitle = std::move(title);
    return t;
}

BrowserContextSnapshot context(QString url, QString title, QString selection = {})
{
    return BrowserContextSnapshot{BrowserPageMetadata{std::move(url), std::move(title)}, std::move(selection)};
}

class ChatBrowserAttachmentTest : public ::testing::Test {
protected:
    void show(const BrowserTabViewModel& t)
    {
        browser.setTabs({t});
        browser.setSelectedTabID(QString("tab"));
        chat->attachBrowserViewModel(&browser, true);
        chat->refreshBrowserInputAttachment();
    }

    ChatFixture fixture;
    std::unique_ptr<ChatViewModel> chat = fixture.makeChat();
    BrowserViewModel browser;
};

} // namespace

TEST_F(ChatBrowserAttachmentTest, ChipFollowsThePage)
{
    struct Case {
        const char* name;
        BrowserTabViewModel tab;
        std::optional<QString> title; // none: no chip
        QString host;
        bool hasSelection = false;
        bool isPreparing = true;
    };
    BrowserTabViewModel prepared = tab(QString("https://docs.test/a"), "  ");
    prepared.latestPreparedContext = BrowserPreparedContext{context("https://docs.test/a", "Prepared title"), QString(" \n ")};
    BrowserTabViewModel otherPrepared = tab(QString("https://docs.test/a"));
    otherPrepared.latestPreparedContext = BrowserPreparedContext{context("https://docs.test/b", "B"), QString("sel")};
    otherPrepared.latestContext = context("https://docs.test/a", "Snapshot title", "picked");
    const Case cases[] = {
        {"titled page", tab(QString("https://docs.test/a"), "Docs"), QString("Docs"), "docs.test"},
        {"blank page in any case", tab(QString(" ABOUT:blank ")), std::nullopt, {}},
        {"prepared context of the page, blank selection", prepared, QString("Prepared title"), "docs.test", false, false},
        {"prepared context of another page", otherPrepared, QString("Snapshot title"), "docs.test", true, true},
        {"no titles at all", tab(QString("https://docs.test/a")), QString("docs.test"), "docs.test"},
        {"file without host", tab(QString("file:///tmp/a.html")), QString("file:///tmp/a.html"), {}},
        {"no address and no chip before", tab(std::nullopt), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        chat->setBrowserInputAttachment(std::nullopt);
        show(c.tab);
        const auto& chip = chat->browserInputAttachment();
        ASSERT_EQ(chip.has_value(), c.title.has_value()) << c.name;
        if (!chip)
            continue;
        EXPECT_EQ(chip->title, *c.title) << c.name;
        EXPECT_EQ(chip->host, c.host) << c.name;
        EXPECT_EQ(chip->hasSelection, c.hasSelection) << c.name;
        EXPECT_EQ(chip->isPreparing, c.isPreparing) << c.name;
        EXPECT_EQ(chip->pageID, chip->urlString) << c.name;
    }
}

TEST_F(ChatBrowserAttachmentTest, ChoiceHoldsForThePageOnly)
{
    show(tab(QString("https://a.test/"), "A"));
    chat->toggleBrowserContextAttachment();
    ASSERT_TRUE(chat->browserInputAttachment()->isEnabled);

    // The same page again: the choice stays, and an equal chip is not announced again.
    QSignalSpy changes(chat.get(), &ChatViewModel::browserInputAttachmentChanged);
    chat->refreshBrowserInputAttachment();
    EXPECT_EQ(changes.count(), 0);

    // The tab loses its address while its snapshot still belongs to the page: the chip stays,
    // and the tab's title is not used.
    BrowserTabViewModel loading = tab(std::nullopt, "Tab title");
    loading.latestContext = context("https://a.test/", "Snapshot A");
    browser.updateTab(loading);
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->browserInputAttachment()->title == "Snapshot A"; }));
    EXPECT_TRUE(chat->browserInputAttachment()->isEnabled);

    // Another page starts switched off; a blank page removes the chip.
    browser.updateTab(tab(QString("https://b.test/"), "B"));
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return chat->browserInputAttachment()->pageID == "https://b.test/"; }));
    EXPECT_FALSE(chat->browserInputAttachment()->isEnabled);
    browser.updateTab(tab(QString("about:blank")));
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return !chat->browserInputAttachment(); }));

    // Hiding the pane drops the chip; the toggle without a chip does nothing.
    browser.updateTab(tab(QString("https://a.test/"), "A"));
    chat->attachBrowserViewModel(&browser, false);
    EXPECT_FALSE(chat->browserInputAttachment());
    chat->toggleBrowserContextAttachment();
    EXPECT_FALSE(chat->browserInputAttachment());
}
