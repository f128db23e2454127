// The thread and message cache: conversation replacement, backward paging, the row mapping and
// the write rules, against a real store file.
#include "features/threads/data/ThreadLocalStore.h"

#include "backend/JSONDecoding.h"
#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreCoding.h"
#include "support/TaskOutcome.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace velmor;
using velmor::test::runTask;

namespace {

QDateTime at(int hour, int minute = 0, int millisecond = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, minute, 0, millisecond), QTimeZone::utc());
}

template <typename T>
T get(QCoro::Task<T> task)
{
    auto outcome = runTask(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

void run(QCoro::Task<void> task)
{
    get(finished(std::move(task)));
}

// The failure of a task as E; fails the test when the task succeeds or fails otherwise.
template <typename E, typename T>
std::optional<E> failureOf(QCoro::Task<T> task)
{
    auto outcome = runTask(std::move(task));
    EXPECT_FALSE(outcome.succeeded());
    return outcome.template errorAs<E>();
}

template <typename E>
std::optional<E> failureOf(QCoro::Task<void> task)
{
    return failureOf<E>(finished(std::move(task)));
}

ConversationThreadDetails details(const QString& threadID, std::optional<QDateTime> updatedAt = at(9))
{
    ConversationThreadDetails details;
    details.id = ConversationThreadID(threadID);
    details.ownerUserID = QStringLiteral("u1");
    details.name = QStringLiteral("Thread ") + threadID;
    details.llmProvider = QStringLiteral("openai");
    details.modelID = QStringLiteral("gpt");
    details.createdAt = at(8);
    details.updatedAt = updatedAt;
    return details;
}

ConversationThreadContentPart textPart(const QString& text)
{
    ConversationThreadContentPart part;
    part.kind = ConversationThreadContentKind::text;
    part.text = text;
    return part;
}

ConversationThreadMessage message(const QString& id, const QDateTime& createdAt, const QString& threadID = "t1",
                                  const QString& text = "hello")
{
    ConversationThreadMessage message;
    message.id = id;
    message.threadID = ConversationThreadID(threadID);
    message.sender = ConversationThreadMessageSender::user;
    message.content = {textPart(text)};
    message.createdAt = createdAt;
    return message;
}

QStringList idsOf(const QList<ConversationThreadMessage>& messages)
{
    QStringList ids;
    for (const ConversationThreadMessage& message : messages)
        ids << message.id;
    return ids;
}

class ThreadLocalStoreTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    PersistenceController controller {QDir(folder.path()).filePath(QStringLiteral("Tarvo.sqlite"))};
    ThreadLocalStore store {controller};

    // Writes raw rows, the way an older program or a damaged file might have left them.
    void rawWrite(std::function<void(QSqlDatabase&)> write)
    {
        QCoro::waitFor(controller.perform(WriteContext::accountRuntime,
                                          [write](QSqlDatabase& database, StoreChangeSet&) { write(database); }));
    }

    StoreObjectID threadObjectID(const QString& userID, const QString& threadID)
    {
        SqlStatement find(controller.viewContext(),
                          "SELECT objectID FROM ThreadEntity WHERE userID = :userID AND threadID = :threadID");
        find.bind(":userID", userID).bind(":threadID", threadID).exec();
        return find.next() ? find.value(0).toLongLong() : -1;
    }

    ThreadMessagePage page(const QString& threadID, std::optional<ThreadMessageCursor> before, int limit,
                           const QString& userID = "u1")
    {
        return get(store.fetchMessagePage(userID, threadID, before, limit));
    }

    QStringList allMessageIDs(const QString& threadID, const QString& userID = "u1")
    {
        QStringList ids;
        std::optional<ThreadMessageCursor> cursor;
        for (;;) {
            const ThreadMessagePage next = page(threadID, cursor, 100, userID);
            ids = idsOf(next.messages) + ids;
            if (!next.hasMore)
                return ids;
            cursor = next.nextCursor;
        }
    }
};

TEST_F(ThreadLocalStoreTest, ReplacingAConversationKeepsPendingAndUnnamedRowsAndReportsOnlyRealChanges)
{
    run(store.saveConversation(details("t1"),
                               {message("a", at(10)), message("b", at(10, 1)), message("stale", at(10, 2))}, {}, "u1"));
    // Written locally while the service does not list them yet.
    run(store.saveMessage("u1", message("pending", at(11))));
    run(store.saveMessage("u1", message("confirmed-elsewhere", at(11, 1))));
    // The same thread ID for another user, and a row of ours that lost its ID.
    run(store.saveConversation(details("t1"), {message("a", at(10))}, {}, "u2"));
    const StoreObjectID thread = threadObjectID("u1", "t1");
    rawWrite([thread](QSqlDatabase& database) {
        SqlStatement::run(database, "INSERT INTO MessageEntity (toThread, createdAt) VALUES (:thread, :createdAt)",
                          {{":thread", thread}, {":createdAt", StoreCoding::fromDate(at(9))}});
    });

    QSignalSpy saves(&controller, &PersistenceController::didSave);
    ConversationThreadDetails renamed = details("t1", at(12));
    renamed.name = QStringLiteral("Renamed");
    run(store.saveConversation(renamed,
                               {message("a", at(10)), message("b", at(10, 1), "t1", "edited"), message("c", at(12))},
                               {"pending", "never-stored"}, "u1"));

    ASSERT_EQ(saves.count(), 1);
    const StoreChangeSet changes = saves.at(0).at(0).value<StoreChangeSet>();
    EXPECT_EQ(changes.inserted(StoreEntity::MessageEntity).size(), 1);          // c
    EXPECT_EQ(changes.updated(StoreEntity::MessageEntity).size(), 1);           // b; a is unchanged
    EXPECT_EQ(changes.deleted(StoreEntity::MessageEntity).size(), 2);           // stale, confirmed-elsewhere
    EXPECT_EQ(changes.updated(StoreEntity::ThreadEntity), QSet<StoreObjectID>{thread});

    // A row without an ID is neither matched nor removed (and, having no ID, fails a page read).
    const QVariant unnamed = [&] {
        SqlStatement count(controller.viewContext(),
                           "SELECT COUNT(*) FROM MessageEntity WHERE toThread = :thread AND messageID IS NULL");
        count.bind(":thread", thread).exec();
        return count.next() ? count.value(0) : QVariant();
    }();
    EXPECT_EQ(unnamed.toInt(), 1);
    EXPECT_EQ(failureOf<ThreadMappingError>(store.fetchMessagePage("u1", "t1", std::nullopt, 100)),
              ThreadMappingError::missingField("messageID"));
    rawWrite([thread](QSqlDatabase& database) {
        SqlStatement::run(database, "DELETE FROM MessageEntity WHERE toThread = :thread AND messageID IS NULL",
                          {{":thread", thread}});
    });

    const ThreadMessagePage newest = page("t1", std::nullopt, 100);
    EXPECT_EQ(idsOf(newest.messages), QStringList({"a", "b", "pending", "c"}));
    EXPECT_EQ(newest.messages.at(1).content, QList<ConversationThreadContentPart>{textPart("edited")});
    EXPECT_EQ(get(store.fetchThreadDetails("u1", "t1")), renamed);
    EXPECT_EQ(allMessageIDs("t1", "u2"), QStringList({"a"}));

    // The service answering with what the cache already holds changes nothing and wakes nobody.
    saves.clear();
    run(store.saveConversation(renamed,
                               {message("a", at(10)), message("b", at(10, 1), "t1", "edited"), message("c", at(12))},
                               {"pending"}, "u1"));
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(allMessageIDs("t1"), QStringList({"a", "b", "pending", "c"}));

    // An empty list leaves only the preserved messages.
    run(store.saveConversation(renamed, {}, {"c"}, "u1"));
    EXPECT_EQ(allMessageIDs("t1"), QStringList({"c"}));
}

TEST_F(ThreadLocalStoreTest, PagesRunBackwardsFromTheCursorWithTiesBrokenByIDAndStayWithTheUsersThread)
{
    // Three at one instant, then two earlier ones; the same thread ID for another user and another
    // thread of ours must not leak in.
    run(store.saveConversation(details("t1"),
                               {message("b", at(10)), message("c", at(10)), message("a", at(10)),
                                message("y", at(9, 59)), message("x", at(9, 58))},
                               {}, "u1"));
    run(store.saveConversation(details("t1"), {message("theirs", at(10, 30))}, {}, "u2"));
    run(store.saveConversation(details("t2"), {message("other-thread", at(10, 30), "t2")}, {}, "u1"));

    const ThreadMessagePage first = page("t1", std::nullopt, 2);
    EXPECT_EQ(idsOf(first.messages), QStringList({"b", "c"}));
    EXPECT_TRUE(first.hasMore);
    ASSERT_TRUE(first.nextCursor);
    EXPECT_EQ(*first.nextCursor, (ThreadMessageCursor{at(10), "b"}));

    const ThreadMessagePage second = page("t1", first.nextCursor, 2);
    EXPECT_EQ(idsOf(second.messages), QStringList({"y", "a"}));
    EXPECT_TRUE(second.hasMore);

    // Exactly the rest: no more, yet the cursor still points at the oldest.
    const ThreadMessagePage last = page("t1", second.nextCursor, 1);
    EXPECT_EQ(idsOf(last.messages), QStringList({"x"}));
    EXPECT_FALSE(last.hasMore);
    EXPECT_EQ(last.nextCursor, (ThreadMessageCursor{at(9, 58), "x"}));

    const ThreadMessagePage beyond = page("t1", last.nextCursor, 5);
    EXPECT_TRUE(beyond.messages.isEmpty());
    EXPECT_FALSE(beyond.hasMore);
    EXPECT_FALSE(beyond.nextCursor);

    EXPECT_EQ(idsOf(page("t1", std::nullopt, 5).messages), QStringList({"x", "y", "a", "b", "c"}));
    EXPECT_FALSE(page("t1", std::nullopt, 5).hasMore);
    EXPECT_EQ(idsOf(page("t1", std::nullopt, 5, "u2").messages), QStringList({"theirs"}));
    EXPECT_TRUE(page("t1", std::nullopt, 5, "nobody").messages.isEmpty());
    EXPECT_TRUE(page("unknown", std::nullopt, 5).messages.isEmpty());
}

TEST_F(ThreadLocalStoreTest, PageSizesAreHeldBetweenOneAndAHundred)
{
    QList<ConversationThreadMessage> messages;
    for (int i = 0; i < 250; ++i)
        messages << message(QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), at(10).addSecs(i));
    run(store.saveConversation(details("t1"), messages, {}, "u1"));

    const struct {
        int limit;
        int expected;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {30, 30}, {100, 100}, {101, 100}, {500, 100}};
    for (const auto& [limit, expected] : cases) {
        SCOPED_TRACE(limit);
        const ThreadMessagePage newest = page("t1", std::nullopt, limit);
        EXPECT_EQ(newest.messages.size(), expected);
        EXPECT_TRUE(newest.hasMore);
        EXPECT_EQ(newest.messages.constLast().id, QStringLiteral("m249"));
    }

    // Paging back with the largest pages visits every message once, oldest first.
    QStringList expected;
    for (const ConversationThreadMessage& each : messages)
        expected << each.id;
    EXPECT_EQ(allMessageIDs("t1"), expected);
}

TEST_F(ThreadLocalStoreTest, MessagesReadBackAsWrittenWithTheirStateTime)
{
    ConversationThreadContentPart image;
    image.kind = ConversationThreadContentKind::imageURL;
    image.resourceURL = QUrl(QStringLiteral("https://cdn.example/p.png"));
    ConversationThreadContentPart file;
    file.kind = ConversationThreadContentKind::file;
    file.fileURL = QStringLiteral("https://cdn.example/report.pdf");
    file.storageKey = QStringLiteral("uploads/report.pdf");
    ConversationThreadContentPart wrapped = textPart("what is this?");
    wrapped.wrapper = QStringLiteral("<q>what is this?</q>");

    ConversationThreadMessage full = message("m1", at(10, 0, 250));
    full.sender = ConversationThreadMessageSender::assistant;
    full.modelID = QStringLiteral("gpt");
    full.content = {wrapped, image, file};
    full.reasoning = ConversationThreadReasoning{"high", "Thought about it", "summary_text"};
    full.verbosity = QStringLiteral("low");
    full.type = QStringLiteral("answer");
    full.metadataJSON = QByteArray(R"({"k":1})");
    full.isFavorite = true;
    full.isRead = true;
    full.favoriteAt = at(10, 5);
    full.readAt = at(11);

    ConversationThreadMessage bare = message("m0", at(9));
    bare.content.clear();

    run(store.saveConversation(details("t1"), {full, bare}, {}, "u1"));
    const ThreadMessagePage read = page("t1", std::nullopt, 10);
    ASSERT_EQ(read.messages.size(), 2);

    ConversationThreadMessage expectedFull = full;
    expectedFull.stateUpdatedAt = at(11); // the later of the two state times
    EXPECT_EQ(read.messages.at(1), expectedFull);
    EXPECT_EQ(read.messages.at(0), bare);
    EXPECT_FALSE(read.messages.at(0).stateUpdatedAt);

    // Stored forms other programs of ours read: the time as text, the parts and reasoning as JSON.
    SqlStatement row(controller.viewContext(),
                     "SELECT timestamp, content, reasoning FROM MessageEntity WHERE messageID = :id");
    row.bind(":id", QStringLiteral("m1")).exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("2025-03-01T10:00:00.250Z"));
    EXPECT_EQ(parseJsonText(row.value(1).toString().toUtf8()).toArray().at(1).toObject(),
              QJsonObject({{"type", "image_url"}, {"image_url", "https://cdn.example/p.png"}}));
    EXPECT_EQ(parseJsonText(row.value(2).toString().toUtf8()).toObject(),
              QJsonObject({{"effort", "high"}, {"summary", QJsonObject({{"text", "Thought about it"}, {"type", "summary_text"}})}}));
    row.finish();
    SqlStatement bareRow(controller.viewContext(), "SELECT content, reasoning FROM MessageEntity WHERE messageID = 'm0'");
    bareRow.exec();
    ASSERT_TRUE(bareRow.next());
    EXPECT_EQ(bareRow.value(0).toString(), QStringLiteral("[]"));
    EXPECT_TRUE(bareRow.value(1).isNull());
}

TEST_F(ThreadLocalStoreTest, RowsLeftByOthersReadByTheirFallbacksOrFailThePage)
{
    struct Case {
        const char* thread;
        QVariant messageID, sender, createdAt, timestamp, content;
        std::function<void(const ThreadMessagePage&)> check; // null: the page fails with `failure`
        std::optional<ThreadMappingError> failure {};
        bool decodingFailure = false;
    };
    const QVariant none;
    const std::vector<Case> cases {
        {"timestamp-fallback", "m", "assistant", none, "2025-03-01T09:15:30.250Z", none,
         [](const ThreadMessagePage& page) {
             EXPECT_EQ(page.messages.at(0).createdAt, QDateTime(QDate(2025, 3, 1), QTime(9, 15, 30, 250), QTimeZone::utc()));
             EXPECT_EQ(page.messages.at(0).sender, ConversationThreadMessageSender::assistant);
             EXPECT_TRUE(page.messages.at(0).content.isEmpty());
         }},
        {"tool-sender", "m", "tool", StoreCoding::fromDate(at(9)), none, "[]",
         [](const ThreadMessagePage& page) { EXPECT_EQ(page.messages.at(0).sender, ConversationThreadMessageSender::system); }},
        {"no-sender", "m", none, StoreCoding::fromDate(at(9)), none, "[]",
         [](const ThreadMessagePage& page) { EXPECT_EQ(page.messages.at(0).sender, ConversationThreadMessageSender::system); }},
        {"no-date", "m", "user", none, "yesterday", "[]", nullptr,
         ThreadMappingError::invalidDate("MessageEntity.createdAt", "yesterday")},
        {"zoneless-date", "m", "user", none, "2025-03-01T09:15:30", "[]", nullptr,
         ThreadMappingError::invalidDate("MessageEntity.createdAt", "2025-03-01T09:15:30")},
        {"no-date-at-all", "m", "user", none, none, "[]", nullptr, ThreadMappingError::invalidDate("MessageEntity.createdAt", "")},
        {"no-id", none, "user", StoreCoding::fromDate(at(9)), none, "[]", nullptr, ThreadMappingError::missingField("messageID")},
        {"bad-content", "m", "user", StoreCoding::fromDate(at(9)), none, "{not json", nullptr, std::nullopt, true},
        {"content-not-a-list", "m", "user", StoreCoding::fromDate(at(9)), none, R"({"type":"text"})", nullptr, std::nullopt, true},
    };
    for (const Case& each : cases)
        run(store.upsertThreadSummaries({ConversationThreadSummary::fromDetails(details(each.thread))}, "u1"));
    for (const Case& each : cases) {
        const StoreObjectID thread = threadObjectID("u1", each.thread);
        rawWrite([&each, thread](QSqlDatabase& database) {
            SqlStatement::run(database,
                              "INSERT INTO MessageEntity (toThread, messageID, sender, createdAt, timestamp, content) "
                              "VALUES (:thread, :messageID, :sender, :createdAt, :timestamp, :content)",
                              {{":thread", thread}, {":messageID", each.messageID}, {":sender", each.sender},
                               {":createdAt", each.createdAt}, {":timestamp", each.timestamp}, {":content", each.content}});
        });
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.thread);
        auto outcome = runTask(store.fetchMessagePage("u1", each.thread, std::nullopt, 10));
        if (each.check) {
            ASSERT_TRUE(outcome.succeeded());
            ASSERT_EQ(outcome.value->messages.size(), 1);
            // A row without its own thread ID belongs to the thread it was read for.
            EXPECT_EQ(outcome.value->messages.at(0).threadID, ConversationThreadID(each.thread));
            each.check(*outcome.value);
        } else if (each.decodingFailure) {
            EXPECT_TRUE(outcome.errorAs<DecodingError>());
        } else {
            EXPECT_EQ(outcome.errorAs<ThreadMappingError>(), each.failure);
        }
    }
}

TEST_F(ThreadLocalStoreTest, TheCatalogueListsVisibleThreadsOfTheUserNewestFirst)
{
    ConversationThreadSummary foreignOwner = ConversationThreadSummary::fromDetails(details("owned", at(9)));
    foreignOwner.ownerUserID = QStringLiteral("someone-else");
    ConversationThreadSummary unknownKind = ConversationThreadSummary::fromDetails(details("unknown-kind", at(11)));
    unknownKind.kind = ConversationThreadKind::unknown;
    ConversationThreadSummary project = ConversationThreadSummary::fromDetails(details("project", at(10)));
    project.kind = ConversationThreadKind::project;
    project.projectID = QStringLiteral("p1");
    ConversationThreadSummary sameTime = ConversationThreadSummary::fromDetails(details("a-same-time", at(10)));
    run(store.upsertThreadSummaries({foreignOwner, unknownKind, project, sameTime}, "u1"));
    run(store.upsertThreadSummaries({ConversationThreadSummary::fromDetails(details("theirs", at(12)))}, "u2"));

    QList<ConversationThreadSummary> listed = get(store.fetchThreadSummaries("u1"));
    QStringList ids;
    for (const ConversationThreadSummary& summary : listed)
        ids << summary.id.rawValue;
    EXPECT_EQ(ids, QStringList({"unknown-kind", "a-same-time", "project", "owned"}));
    EXPECT_EQ(listed.at(0).kind, ConversationThreadKind::message); // `unknown` is not written
    EXPECT_EQ(listed.at(2), project);
    EXPECT_EQ(listed.at(3).ownerUserID, QStringLiteral("u1"));

    // A type this program does not know reads as `unknown`.
    rawWrite([](QSqlDatabase& database) {
        SqlStatement::run(database, "UPDATE ThreadEntity SET type = 'channel' WHERE threadID = 'project'");
    });
    EXPECT_EQ(get(store.fetchThreadDetails("u1", "project"))->kind, ConversationThreadKind::unknown);

    // Hidden threads leave the catalogue but are still found; listing them again brings them back.
    run(store.hideThread("u1", "owned"));
    run(store.hideThread("u1", "never-cached"));
    EXPECT_EQ(get(store.fetchThreadSummaries("u1")).size(), 3);
    EXPECT_FALSE(get(store.fetchThreadDetails("u1", "owned"))->isVisible);
    EXPECT_FALSE(get(store.fetchThreadDetails("u2", "owned")));
    run(store.upsertThreadSummaries({foreignOwner}, "u1"));
    EXPECT_EQ(get(store.fetchThreadSummaries("u1")).size(), 4);

    // Rewriting what is cached commits no change.
    QSignalSpy saves(&controller, &PersistenceController::didSave);
    run(store.upsertThreadSummaries({foreignOwner, project}, "u1"));
    EXPECT_EQ(saves.count(), 1); // only `project`, whose type was changed behind the store's back
    run(store.upsertThreadSummaries({foreignOwner, project}, "u1"));
    EXPECT_EQ(saves.count(), 1);
}

TEST_F(ThreadLocalStoreTest, SingleMessageWritesNeedTheirThreadAndMessage)
{
    EXPECT_EQ(failureOf<ThreadModuleDomainError>(store.saveMessage("u1", message("m1", at(10)))),
              ThreadModuleDomainError::localSnapshotUnavailable());
    run(store.saveConversation(details("t1"), {}, {}, "u1"));
    // Another user's thread of the same ID does not count.
    EXPECT_EQ(failureOf<ThreadModuleDomainError>(store.saveMessage("u2", message("m1", at(10)))),
              ThreadModuleDomainError::localSnapshotUnavailable());

    ConversationThreadMessage stored = message("m1", at(10));
    stored.isRead = true;
    stored.readAt = at(10, 30);
    stored.isFavorite = true;
    stored.favoriteAt = at(10, 40);
    run(store.saveMessage("u1", stored));

    // Only the given flag changes, with its time; a flag without time clears the stored one.
    ThreadMessageStateUpdate unread {ConversationThreadID("t1"), "m1", false, std::nullopt, std::nullopt, std::nullopt};
    run(store.applyMessageStateUpdate("u1", unread));
    ConversationThreadMessage read = page("t1", std::nullopt, 1).messages.at(0);
    EXPECT_FALSE(read.isRead);
    EXPECT_FALSE(read.readAt);
    EXPECT_TRUE(read.isFavorite);
    EXPECT_EQ(read.favoriteAt, at(10, 40));
    EXPECT_EQ(read.stateUpdatedAt, at(10, 40));

    ThreadMessageStateUpdate nothing {ConversationThreadID("t1"), "m1", std::nullopt, std::nullopt, at(12), at(12)};
    run(store.applyMessageStateUpdate("u1", nothing));
    EXPECT_EQ(page("t1", std::nullopt, 1).messages.at(0), read);

    EXPECT_EQ(failureOf<ThreadModuleDomainError>(store.applyMessageStateUpdate(
                  "u2", ThreadMessageStateUpdate {ConversationThreadID("t1"), "m1", true, {}, {}, {}})),
              ThreadModuleDomainError::localSnapshotUnavailable());

    // Saving the message again overwrites every attribute, the state included.
    run(store.saveMessage("u1", message("m1", at(10), "t1", "rewritten")));
    EXPECT_EQ(page("t1", std::nullopt, 1).messages.at(0), message("m1", at(10), "t1", "rewritten"));
}

TEST_F(ThreadLocalStoreTest, FailedOrCancelledOperationsWriteNothing)
{
    run(store.saveConversation(details("t1"), {message("a", at(10))}, {}, "u1"));

    // A part that cannot be converted ends the whole replacement: the earlier messages and the
    // new details stay unwritten.
    ConversationThreadContentPart unconvertible;
    unconvertible.kind = ConversationThreadContentKind::unknown;
    ConversationThreadMessage broken = message("broken", at(12));
    broken.content = {unconvertible};
    EXPECT_EQ(failureOf<ThreadMappingError>(store.saveConversation(details("t1", at(12)), {message("b", at(11)), broken},
                                                                    {}, "u1")),
              ThreadMappingError::invalidStructuredContent());
    // So is a message without a creation time, which could never be read back.
    EXPECT_TRUE(failureOf<ThreadMappingError>(store.saveMessage("u1", message("undated", QDateTime()))));
    EXPECT_EQ(allMessageIDs("t1"), QStringList({"a"}));
    EXPECT_EQ(get(store.fetchThreadDetails("u1", "t1"))->updatedAt, at(9));

    platform::CancellationSource source;
    source.cancel();
    EXPECT_TRUE(failureOf<CancelledError>(store.saveConversation(details("t1"), {}, {}, "u1", source.token())));
    EXPECT_TRUE(failureOf<CancelledError>(store.hideThread("u1", "t1", source.token())));
    EXPECT_TRUE(failureOf<CancelledError>(store.fetchMessagePage("u1", "t1", std::nullopt, 10, source.token())));
    EXPECT_EQ(allMessageIDs("t1"), QStringList({"a"}));
    EXPECT_TRUE(get(store.fetchThreadDetails("u1", "t1"))->isVisible);
}

} // namespace
