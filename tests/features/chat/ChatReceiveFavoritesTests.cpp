#include "ChatTestSupport.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

bool eventually(const std::function<bool()>& predicate, int ms = 3000)
{
    return LoopbackServer::waitUntil(predicate, ms);
}

ConversationThreadMessage favourite(const QString& threadID, const QString& id, std::optional<int> favouredMinute,
                                    const QString& text = {})
{
    ConversationThreadMessage message;
    message.id = id;
    message.threadID = ConversationThreadID(threadID);
    message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    message.isFavorite = true;
    if (favouredMinute)
        message.favoriteAt = QDateTime(QDate(2024, 5, 2), QTime(9, *favouredMinute), Qt::UTC);
    if (!text.isEmpty()) {
        ConversationThreadContentPart part;
        part.text = text;
        message.content = {part};
    }
    return message;
}

// Favourite pages come from a script, one per request, and can be held.
class FavoritesRepository : public ScriptedThreadRepository {
public:
    QList<ThreadFavoriteMessagesPage> pages;
    QList<int> limits;
    TestGate hold;

    QCoro::Task<ThreadFavoriteMessagesPage> loadFavoriteMessages(QString, std::optional<QString>, int limit,
                                                                 std::optional<ThreadFavoriteCursor>,
                                                                 platform::CancellationToken) override
    {
        limits << limit;
        co_await hold.pass();
        if (pages.isEmpty())
            throw AuthError::unknown();
        co_return pages.takeFirst();
    }

    QStringList marks;
    TestGate markHold;
    bool failMarks = false;
    QCoro::Task<ConversationThreadMessageUserState> favoriteMessage(QString user, QString threadID, QString messageID,
                                                                    platform::CancellationToken) override
    {
        QCoro::Task<ConversationThreadMessageUserState> work = mark(user, threadID, messageID, true);
        ConversationThreadMessageUserState state = co_await work;
        co_return state;
    }
    QCoro::Task<ConversationThreadMessageUserState> unfavoriteMessage(QString user, QString threadID, QString messageID,
                                                                      platform::CancellationToken) override
    {
        QCoro::Task<ConversationThreadMessageUserState> work = mark(user, threadID, messageID, false);
        ConversationThreadMessageUserState state = co_await work;
        co_return state;
    }
    QCoro::Task<ConversationThreadMessageUserState> mark(QString user, QString threadID, QString messageID, bool on)
    {
        marks << (on ? "+" : "-") + threadID + "|" + messageID;
        co_await markHold.pass();
        if (failMarks)
            throw AuthError::unknown();
        ConversationThreadMessageUserState state;
        state.userID = user;
        state.threadID = ConversationThreadID(threadID);
        state.messageID = messageID;
        state.isFavorite = on;
        if (on)
            state.favoriteAt = QDateTime(QDate(2024, 5, 3), QTime(8, 0), Qt::UTC);
        co_return state;
    }
};

struct FavoritesFixture : ChatFixture {
    std::shared_ptr<FavoritesRepository> favorites = std::make_shared<FavoritesRepository>();
    std::unique_ptr<ChatViewModel> chat;
    FavoritesFixture()
    {
        chat = makeChat();
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
            ->updateDependencies(ThreadModuleDependencies{"u1", ThreadModuleUseCases::make(favorites)});
    }
    QStringList listedIDs() const
    {
        QStringList ids;
        for (const Message& message : chat->favoriteMessages())
            ids << message.id;
        return ids;
    }
};

ThreadFavoriteMessagesPage page(QList<ConversationThreadMessage> messages, bool hasMore)
{
    ThreadFavoriteMessagesPage result;
    result.messages = std::move(messages);
    result.hasMore = hasMore;
    if (hasMore)
        result.nextCursor = ThreadFavoriteCursor("next");
    return result;
}

} // namespace

TEST(ChatReceiveFavoritesTest, PagesAreMergedByKeyNewestFavouriteFirst)
{
    FavoritesFixture f;
    Thread open;
    open.threadID = "t1";
    Message local;
    local.id = "a";
    local.messageID = "a";
    local.threadID = "t1";
    ContentPart text(ContentPart::ContentType::text);
    text.text = "the open thread's own text";
    local.content = {text};
    open.messages = QList<Message>{local};
    f.chat->setThread(open);

    f.favorites->pages = {page({favourite("t1", "a", 1), favourite("t2", "b", 5), favourite("t2", "c", std::nullopt)}, true),
                          page({favourite("t2", "d", 3), favourite("t2", "b", 9, "later")}, false)};
    f.chat->loadFavoriteMessages(std::nullopt, true, 500);
    ASSERT_TRUE(eventually([&] { return !f.chat->isLoadingFavorites(); }));
    EXPECT_EQ(f.favorites->limits, QList<int>{100});
    EXPECT_EQ(f.listedIDs(), (QStringList{"a", "b", "c"})) << "a first page keeps the service's order";
    EXPECT_EQ(f.chat->favoriteMessages().first().content.first().text, "the open thread's own text");
    EXPECT_TRUE(f.chat->thread()->messages->first().isFavorite) << "the reported state reaches the open thread";

    f.chat->loadFavoriteMessages(std::nullopt, false, 20);
    ASSERT_TRUE(eventually([&] { return !f.chat->isLoadingFavorites(); }));
    EXPECT_EQ(f.listedIDs(), (QStringList{"b", "d", "a", "c"}));
    const Message& repeated = f.chat->favoriteMessages().first();
    EXPECT_TRUE(repeated.content.isEmpty()) << "the earlier entry's content stays";
    EXPECT_EQ(repeated.favoriteAt, QDateTime(QDate(2024, 5, 2), QTime(9, 9), Qt::UTC));
    EXPECT_FALSE(f.chat->favoriteMessagesHasMore());

    f.chat->loadFavoriteMessages(std::nullopt, false, 20);
    EXPECT_FALSE(f.chat->isLoadingFavorites()) << "no more pages";
    EXPECT_EQ(f.favorites->limits.size(), 2);
}

TEST(ChatReceiveFavoritesTest, KeysAndFailures)
{
    Message message;
    message.id = "local";
    EXPECT_EQ(ChatViewModel::favoriteMessageKey(message), "local");
    message.messageID = " m1 ";
    EXPECT_EQ(ChatViewModel::favoriteMessageKey(message), "m1");
    message.threadID = " t1 ";
    EXPECT_EQ(ChatViewModel::favoriteMessageKey(message), "t1|m1");

    FavoritesFixture f;
    f.chat->loadFavoriteMessages(std::nullopt, true, 0);
    ASSERT_TRUE(eventually([&] { return !f.chat->isLoadingFavorites(); }));
    EXPECT_EQ(f.chat->favoriteMessagesError(), "Unable to load favorite messages. Please try again.");
    EXPECT_EQ(f.chat->errorMessage(), f.chat->favoriteMessagesError());

    ChatFixture unwired;
    auto chat = unwired.makeChat();
    chat->loadFavoriteMessages(std::nullopt, true, 20);
    EXPECT_EQ(chat->favoriteMessagesError(), "Favorites service is unavailable.");
}

// A page load cut off with the chat's side tasks must not leave the list loading for ever.
TEST(ChatReceiveFavoritesTest, ACancelledPageLoadLowersItsFlag)
{
    FavoritesFixture f;
    f.favorites->pages = {page({favourite("t1", "a", 1)}, true), page({favourite("t1", "b", 0)}, false)};
    f.favorites->hold.isOpen = false;
    f.chat->loadFavoriteMessages(std::nullopt, true, 20);
    EXPECT_TRUE(f.chat->isLoadingFavorites());
    ChatThreadSupplementalRuntime::runtime(f.chat.get())->cancelAll();
    f.favorites->hold.open();
    ASSERT_TRUE(eventually([&] { return !f.chat->isLoadingFavorites(); }));
    EXPECT_TRUE(f.chat->favoriteMessages().isEmpty()) << "the cancelled page is dropped";

    f.chat->loadFavoriteMessages(std::nullopt, false, 20);
    ASSERT_TRUE(eventually([&] { return !f.chat->isLoadingFavorites(); }));
    EXPECT_EQ(f.listedIDs(), QStringList{"b"}) << "the next request loads again";
}

TEST(ChatReceiveFavoriteFlagTest, TheNewestRequestWinsAndTheOpenThreadsCopyJoinsTheList)
{
    FavoritesFixture f;
    Thread open;
    open.threadID = "t1";
    Message message;
    message.id = "m1";
    message.messageID = "m1";
    open.messages = QList<Message>{message};
    f.chat->setThread(open);

    f.favorites->markHold.isOpen = false;
    int first = 0;
    int second = 0;
    f.chat->toggleMessageFavorite(message, true, [&] { ++first; });
    f.chat->toggleMessageFavorite(message, true, [&] { ++second; });
    EXPECT_TRUE(f.chat->favoriteMessageBusyKeys().contains("t1|m1")) << "no thread ID: the open thread's";
    f.favorites->markHold.open();
    ASSERT_TRUE(eventually([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(f.chat->favoriteMessageBusyKeys().isEmpty());
    EXPECT_TRUE(f.chat->thread()->messages->first().isFavorite);
    ASSERT_EQ(f.chat->favoriteMessages().size(), 1);
    EXPECT_EQ(f.chat->favoriteMessages().first().id, "m1");

    // A failed removal leaves the flag and tells which direction failed.
    f.favorites->failMarks = true;
    f.chat->setMessageFavorite(f.chat->thread()->messages->first(), false);
    ASSERT_TRUE(eventually([&] { return f.chat->favoriteMessagesError().has_value(); }));
    EXPECT_EQ(f.chat->favoriteMessagesError(), "Unable to remove this favorite. Please try again.");
    EXPECT_TRUE(f.chat->thread()->messages->first().isFavorite);

    f.favorites->failMarks = false;
    f.chat->setMessageFavorite(f.chat->thread()->messages->first(), false);
    ASSERT_TRUE(eventually([&] { return f.chat->favoriteMessages().isEmpty(); }));
    EXPECT_FALSE(f.chat->thread()->messages->first().isFavorite);

    // A thread ID of blanks is the message's own and is not replaced by the open thread's.
    message.threadID = "  ";
    int refused = 0;
    f.chat->toggleMessageFavorite(message, true, [&] { ++refused; });
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(f.chat->favoriteMessagesError(), "Missing threadID.");
}
