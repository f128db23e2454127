#include "ChatTestSupport.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/stream/ManualStreamScheduler.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

bool eventually(const std::function<bool()>& predicate, int ms = 3000)
{
    return LoopbackServer::waitUntil(predicate, ms);
}

void settle()
{
    eventually([] { return false; }, 50);
}

ConversationThreadMessage record(const QString& threadID, const QString& id, int minute)
{
    ConversationThreadMessage message;
    message.id = id;
    message.threadID = ConversationThreadID(threadID);
    message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, minute), Qt::UTC);
    return message;
}

// Conversation loads count their calls; older pages and deletions are scripted and can be held.
class PagingRepository : public ScriptedThreadRepository {
public:
    int loads = 0;
    std::function<ThreadMessagePage(std::optional<ThreadMessageCursor>)> olderPage;
    QStringList deleted;
    TestGate deleteHold;
    bool failDelete = false;

    QCoro::Task<ThreadConversationSnapshot> loadConversation(QString user, QString threadID, std::optional<bool> refresh,
                                                             int limit, platform::CancellationToken cancel) override
    {
        ++loads;
        ThreadConversationSnapshot snapshot =
            co_await ScriptedThreadRepository::loadConversation(user, threadID, refresh, limit, cancel);
        co_return snapshot;
    }
    QCoro::Task<ThreadMessagePage> loadOlderMessages(QString, QString, std::optional<ThreadMessageCursor> cursor, int,
                                                     platform::CancellationToken) override
    {
        if (!olderPage)
            throw AuthError::unknown();
        co_return olderPage(cursor);
    }
    QCoro::Task<void> deleteThread(QString, QString threadID, platform::CancellationToken) override
    {
        co_await deleteHold.pass();
        if (failDelete)
            throw AuthError::unknown();
        deleted << threadID;
    }
    QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString, ConversationThreadLocalMetadataUpdate,
                                                              platform::CancellationToken) override
    {
        co_return ConversationThreadDetails{};
    }
};

struct LoadingFixture : ChatFixture {
    std::shared_ptr<PagingRepository> paging = std::make_shared<PagingRepository>();
    ManualStreamScheduler scheduler;
    std::unique_ptr<ChatViewModel> chat;

    LoadingFixture()
    {
        chat = makeChat();
        chat->setStreamScheduler(&scheduler);
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
            ->updateDependencies(ThreadModuleDependencies{"u1", ThreadModuleUseCases::make(paging)});
    }
    std::shared_ptr<ChatThreadModuleRuntimeState> state() { return ChatThreadModuleRuntimeStateStore::runtimeState(chat.get()); }
};

} // namespace

TEST(ChatReceivePollingTest, ARunningThreadIsPolledUntilItCompletes)
{
    LoadingFixture f;
    QString status = "intask";
    f.paging->conversation = [&](const QString& id) {
        ThreadConversationSnapshot snapshot = snapshotOf(id, status);
        if (status != "intask")
            snapshot.details.updatedAt = snapshot.details.updatedAt->addSecs(60);
        return snapshot;
    };

    f.chat->loadThread("t1", false, true);
    ASSERT_TRUE(eventually([&] { return f.paging->loads == 3; })) << "the load, then two polls at once";
    EXPECT_EQ(f.chat->polledThreadID(), "t1");
    settle();
    EXPECT_EQ(f.paging->loads, 3);
    f.scheduler.advance(9s);
    EXPECT_EQ(f.paging->loads, 3);
    f.scheduler.advance(1s);
    ASSERT_TRUE(eventually([&] { return f.paging->loads == 4; }));

    // Loading the same running thread again keeps the running poll.
    f.chat->loadThread("t1", false, false);
    ASSERT_TRUE(eventually([&] { return f.paging->loads == 5; }));
    settle();
    EXPECT_EQ(f.paging->loads, 5);

    status = "completed";
    f.scheduler.advance(10s);
    ASSERT_TRUE(eventually([&] { return !f.chat->polledThreadID(); }));
    EXPECT_EQ(f.chat->thread()->status, "completed");
    const int loads = f.paging->loads;
    f.scheduler.advance(60s);
    settle();
    EXPECT_EQ(f.paging->loads, loads);
}

TEST(ChatReceivePollingTest, OpeningAnotherThreadOrANewChatStopsThePoll)
{
    LoadingFixture f;
    QHash<QString, QString> statuses{{"a", "intask"}, {"b", "intask"}, {"c", "completed"}};
    f.paging->conversation = [&](const QString& id) { return snapshotOf(id, statuses.value(id)); };

    f.chat->loadThread("a", false, true);
    ASSERT_TRUE(eventually([&] { return f.chat->polledThreadID() == QString("a"); }));
    f.chat->loadThread("b", false, true);
    ASSERT_TRUE(eventually([&] { return f.chat->polledThreadID() == QString("b"); }));
    f.chat->loadThread("c", false, true);
    ASSERT_TRUE(eventually([&] { return f.chat->thread()->threadID == "c"; }));
    EXPECT_FALSE(f.chat->polledThreadID());

    // A poll whose answer arrives after the chat was reset publishes nothing.
    f.chat->loadThread("a", false, true);
    ASSERT_TRUE(eventually([&] { return f.chat->polledThreadID() == QString("a"); }));
    f.paging->conversationHold.isOpen = false;
    f.scheduler.advance(10s);
    f.chat->startNewChat();
    f.paging->conversationHold.open();
    settle();
    EXPECT_FALSE(f.chat->thread());
    EXPECT_TRUE(f.chat->hasMore());
}

TEST(ChatReceivePagingTest, OlderPagesComeBeforeTheLoadedMessagesWithoutRepeats)
{
    LoadingFixture f;
    f.paging->conversation = [](const QString& id) {
        ThreadConversationSnapshot snapshot = snapshotOf(id);
        snapshot.messages.messages = {record(id, "m3", 30), record(id, "m4", 40)};
        snapshot.messages.hasMore = true;
        return snapshot;
    };
    std::optional<ThreadMessageCursor> askedWith;
    f.paging->olderPage = [&](std::optional<ThreadMessageCursor> cursor) {
        askedWith = cursor;
        ThreadMessagePage page;
        page.messages = {record("t1", "m1", 10), record("t1", "m2", 20), record("t1", "m3", 30)};
        page.nextCursor = ThreadMessageCursor{QDateTime(QDate(2024, 5, 1), QTime(9, 10), Qt::UTC), "m1"};
        page.hasMore = false;
        return page;
    };
    f.chat->loadThread("t1", false, true);
    ASSERT_TRUE(eventually([&] { return f.chat->thread() && f.chat->thread()->messages->size() == 2; }));

    int completions = 0;
    f.chat->loadOlderMessages([&] { ++completions; });
    ASSERT_TRUE(eventually([&] { return completions == 1; }));
    QStringList ids;
    for (const Message& message : *f.chat->thread()->messages)
        ids << message.id;
    EXPECT_EQ(ids, (QStringList{"m1", "m2", "m3", "m4"}));
    ASSERT_TRUE(askedWith);
    EXPECT_EQ(askedWith->messageID, "m3") << "without a cursor the oldest loaded message is the cursor";
    EXPECT_FALSE(f.chat->hasMore());
    EXPECT_FALSE(f.chat->isLoadingMore());
    EXPECT_EQ(f.state()->messageCursor->messageID, "m1");

    // Nothing more to load: the completion runs at once and nothing is asked.
    askedWith.reset();
    f.chat->loadOlderMessages([&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(askedWith);
}

TEST(ChatReceivePagingTest, AFailedOlderPageKeepsTheCursorAndTellsTheUser)
{
    LoadingFixture f;
    Thread thread;
    thread.threadID = "t1";
    thread.messages = QList<Message>{};
    f.chat->setThread(thread);
    int completions = 0;
    f.chat->loadOlderMessages([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(f.chat->hasMore()) << "no messages, no cursor";

    f.chat->setHasMore(true);
    f.state()->messageCursor = ThreadMessageCursor{QDateTime::currentDateTimeUtc(), "m9"};
    f.chat->loadOlderMessages([&] { ++completions; });
    ASSERT_TRUE(eventually([&] { return completions == 2; }));
    EXPECT_EQ(f.chat->errorMessage(), "Unable to load older messages. Please try again.");
    EXPECT_TRUE(f.chat->hasMore());
    EXPECT_EQ(f.state()->messageCursor->messageID, "m9");
    EXPECT_FALSE(f.chat->isLoadingMore());
}

TEST(ChatReceiveLoadingTest, ReloadKeepsAStreamingReply)
{
    Thread existing;
    existing.threadID = "t1";
    existing.isReceivingStream = true;
    existing.streamingContent = "partial";
    existing.errorMessage = "kept";
    existing.messages = QList<Message>{Message{}};
    Thread incoming;
    incoming.threadID = "t1";
    incoming.messages = QList<Message>{};

    Thread merged = ChatViewModel::mergeThread(incoming, existing);
    EXPECT_TRUE(merged.isReceivingStream);
    EXPECT_EQ(merged.streamingContent, "partial");
    EXPECT_EQ(merged.messages->size(), 1);
    EXPECT_EQ(merged.errorMessage, "kept");

    incoming.errorMessage = "new";
    existing.isReceivingStream = false;
    existing.streamingContent.clear();
    merged = ChatViewModel::mergeThread(incoming, existing);
    EXPECT_EQ(merged.errorMessage, "new");
    EXPECT_TRUE(merged.messages->isEmpty()) << "no stream: the loaded messages win";

    incoming.threadID = "t2";
    existing.isReceivingStream = true;
    EXPECT_FALSE(ChatViewModel::mergeThread(incoming, existing).isReceivingStream);
}

// No progress flag outlives the work it stood for.
TEST(ChatReceiveLoadingTest, ANewChatDuringALoadAndADeletionWithoutAThreadLeaveNoSpinner)
{
    LoadingFixture f;
    f.paging->conversation = [](const QString& id) { return snapshotOf(id); };
    f.paging->conversationHold.isOpen = false;
    f.chat->loadThread("t1", false, true);
    EXPECT_TRUE(f.chat->isLoading());
    f.chat->startNewChat();
    EXPECT_FALSE(f.chat->isLoading());
    f.paging->conversationHold.open();
    settle();
    EXPECT_FALSE(f.chat->thread()) << "the cancelled load never publishes";

    bool completed = false;
    f.chat->deleteChat([&] { completed = true; });
    EXPECT_FALSE(f.chat->isLoading());
    EXPECT_FALSE(completed);
}

TEST(ChatReceiveLoadingTest, DeletionEndsOnlyForTheThreadStillOpen)
{
    struct Case {
        const char* name;
        bool fail;
        bool switchThread;
        bool expectCompletion;
        bool expectOpen;
        bool expectError;
    };
    for (const Case& c : {Case{"deleted", false, false, true, false, false},
                          Case{"another thread opened meanwhile", false, true, false, true, false},
                          Case{"failed", true, false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        LoadingFixture f;
        f.paging->failDelete = c.fail;
        f.paging->deleteHold.isOpen = false;
        Thread thread;
        thread.threadID = "t1";
        f.chat->setThread(thread);
        bool completed = false;
        f.chat->deleteChat([&] { completed = true; });
        EXPECT_TRUE(f.chat->isLoading());
        if (c.switchThread) {
            thread.threadID = "t2";
            f.chat->setThread(thread);
        }
        f.paging->deleteHold.open();
        settle();
        EXPECT_EQ(completed, c.expectCompletion);
        EXPECT_EQ(f.chat->thread().has_value(), c.expectOpen);
        EXPECT_EQ(f.chat->errorMessage().has_value(), c.expectError);
        EXPECT_FALSE(f.chat->isLoading());
    }
}

TEST(ChatReceiveContextTokensTest, TheWholeHistoryIsSummedOnceAndReused)
{
    LoadingFixture f;
    f.paging->conversation = [](const QString& id) {
        ThreadConversationSnapshot snapshot = snapshotOf(id);
        for (int i = 150; i < 250; ++i)
            snapshot.messages.messages << record(id, "m" + QString::number(i), i % 60);
        snapshot.messages.nextCursor = ThreadMessageCursor{QDateTime::currentDateTimeUtc(), "m150"};
        snapshot.messages.hasMore = true;
        return snapshot;
    };
    int olderReads = 0;
    f.paging->olderPage = [&](std::optional<ThreadMessageCursor>) {
        ++olderReads;
        ThreadMessagePage page;
        const int count = olderReads == 1 ? 100 : 50;
        for (int i = 0; i < count; ++i)
            page.messages << record("t1", "o" + QString::number(olderReads) + "-" + QString::number(i), i % 60);
        page.nextCursor = ThreadMessageCursor{QDateTime::currentDateTimeUtc(), "older"};
        page.hasMore = olderReads == 1;
        return page;
    };
    const auto isLoaded = [&] {
        const auto entry = f.chat->contextTokenLoadStates().value("t1");
        return std::holds_alternative<ThreadContextTokenSummary>(entry.value);
    };
    f.chat->loadContextTokenUsage("t1", false);
    ASSERT_TRUE(eventually(isLoaded));
    EXPECT_EQ(f.paging->loads, 1);
    EXPECT_EQ(olderReads, 2);
    f.chat->loadContextTokenUsage("t1", false);
    settle();
    EXPECT_EQ(f.paging->loads, 1) << "a loaded figure is reused without force";
    f.chat->loadContextTokenUsage("", true);
    EXPECT_FALSE(f.chat->contextTokenLoadStates().contains(""));
}

// Without a thread module nothing can compute the figure: the entry must not stay "loading".
TEST(ChatReceiveContextTokensTest, WithoutAThreadModuleTheEntryFailsInsteadOfSpinning)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    chat->loadContextTokenUsage("t1", false);
    EXPECT_TRUE(std::holds_alternative<ThreadContextTokenLoadState::Failed>(chat->contextTokenLoadStates().value("t1").value));
}
