// The repository over a scripted service and the real cache and bookkeeping in a temporary
// folder: local-first reads, pending messages, and changes that reach the cache only after an
// answer that passed its account and identity checks.
#include "FakeThreadModuleAPI.h"
#include "ThreadTestSupport.h"

#include "features/threads/data/DefaultThreadRepository.h"
#include "features/threads/data/ThreadLocalStore.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/ThreadSupplementalDomainError.h"
#include "store/PersistenceController.h"
#include "support/TaskOutcome.h"

#include <QJsonArray>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace velmor;
using namespace std::chrono_literals;
using test::FakeThreadModuleAPI;
using test::runTask;
using test::utc;

namespace {

const QString u1 = QStringLiteral("u1");

QJsonObject message(const QString& id, const QString& timestamp, const QString& threadID = {})
{
    QJsonObject json{{"message_id", id},
                     {"sender", "user"},
                     {"timestamp", timestamp},
                     {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "text of " + id}}}}};
    if (!threadID.isEmpty())
        json.insert("thread_id", threadID);
    return json;
}

// A thread record as the service answers it; "messages" only when given.
QJsonObject thread(const QString& id, const QString& updatedAt, std::optional<QJsonArray> messages = std::nullopt,
                   const QString& userID = u1, const QString& name = QStringLiteral("Plans"))
{
    QJsonObject json{{"thread_id", id},
                     {"user_id", userID},
                     {"llm_provider", "openai"},
                     {"name", name},
                     {"created_at", "2024-05-01T09:00:00.000Z"},
                     {"updated_at", updatedAt}};
    if (messages)
        json.insert("messages", *messages);
    return json;
}

QJsonObject userState(const QString& threadID, const QString& messageID, const QString& userID = u1)
{
    return QJsonObject{{"user_id", userID},       {"thread_id", threadID}, {"message_id", messageID},
                       {"is_read", true},          {"is_favorite", true},   {"favorite_at", "2024-05-01T11:00:00.000Z"}};
}

CreateConversationThreadInput newThread()
{
    CreateConversationThreadInput input;
    input.llmProvider = QStringLiteral("openai");
    return input;
}

QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// One client's thread module on disk, with a scripted service.
struct Module {
    QTemporaryDir folder;
    PersistenceController controller{folder.filePath(QStringLiteral("Tarvo.sqlite"))};
    std::shared_ptr<FakeThreadModuleAPI> api = std::make_shared<FakeThreadModuleAPI>();
    std::shared_ptr<ThreadLocalStore> store = std::make_shared<ThreadLocalStore>(controller);
    std::shared_ptr<ThreadSyncMetadataStore> metadata =
        std::make_shared<ThreadSyncMetadataStore>(folder.filePath(QStringLiteral("metadata")));
    std::shared_ptr<DefaultThreadRepository> repository = DefaultThreadRepository::make(api, store, metadata);

    template<class T>
    T value(QCoro::Task<T> task)
    {
        auto outcome = runTask(std::move(task));
        if (!outcome.succeeded()) {
            ADD_FAILURE() << "failed: " << localizedDescription(outcome.error).toStdString();
            return T{};
        }
        return std::move(*outcome.value);
    }
    void run(QCoro::Task<void> task) { value(finished(std::move(task))); }

    template<class E, class T>
    std::optional<E> failure(QCoro::Task<T> task)
    {
        auto outcome = runTask(std::move(task));
        EXPECT_FALSE(outcome.succeeded());
        return outcome.template errorAs<E>();
    }
    template<class E>
    std::optional<E> failure(QCoro::Task<void> task)
    {
        return failure<E>(finished(std::move(task)));
    }

    std::optional<ConversationThreadDetails> cached(const QString& threadID)
    {
        return value(store->fetchThreadDetails(u1, threadID));
    }
    QStringList cachedMessageIDs(const QString& threadID)
    {
        QStringList ids;
        for (const ConversationThreadMessage& m : value(store->fetchMessagePage(u1, threadID, std::nullopt, 100)).messages)
            ids << m.id;
        return ids;
    }
    ThreadSyncMetadata bookkeeping(const QString& threadID) { return value(metadata->metadata(u1, threadID)); }

    // t1 cached with a complete snapshot of m1 and m2, changed at 10:00.
    void cacheThread()
    {
        api->answer("fetchThread", thread("t1", "2024-05-01T10:00:00.000Z",
                                          QJsonArray{message("m1", "2024-05-01T09:10:00.000Z"),
                                                     message("m2", "2024-05-01T09:20:00.000Z")}));
        value(repository->loadConversation(u1, "t1", true, 30));
        api->calls.clear();
    }
};

} // namespace

TEST(DefaultThreadRepositoryTest, ConversationsAreReadLocalFirst)
{
    enum class Cache { none, current, stale };
    struct Case {
        const char* name;
        Cache cache;
        std::optional<bool> refresh;
        qsizetype fetches;
        bool fails; // with localSnapshotUnavailable
    };
    const Case cases[] = {
        {"absent, nothing cached: no request", Cache::none, std::nullopt, 0, true},
        {"absent, cached: the cache answers", Cache::current, std::nullopt, 0, false},
        {"absent, stale: still the cache", Cache::stale, std::nullopt, 0, false},
        {"false, nothing cached: asks once", Cache::none, false, 1, false},
        {"false, current: no request", Cache::current, false, 0, false},
        {"false, newer change listed since: asks once", Cache::stale, false, 1, false},
        {"true, current: asks anyway", Cache::current, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module module;
        if (c.cache != Cache::none)
            module.cacheThread();
        if (c.cache == Cache::stale) {
            module.api->answer("fetchThreadCursorPage",
                               QJsonObject{{"threads", QJsonArray{thread("t1", "2024-05-01T10:05:00.000Z")}},
                                           {"limit", 30},
                                           {"has_more", true},
                                           {"next_cursor", "c2"}});
            const ThreadCatalogPage page = module.value(module.repository->refreshCatalogPage(u1, 30, std::nullopt));
            EXPECT_EQ(page.nextCursor, ThreadCatalogCursor("c2"));
            EXPECT_TRUE(page.hasMore);
            EXPECT_FALSE(module.bookkeeping("t1").isSnapshotCurrent());
        }
        module.api->answer("fetchThread", thread("t1", "2024-05-01T10:05:00.000Z",
                                                 QJsonArray{message("m1", "2024-05-01T09:10:00.000Z"),
                                                            message("m3", "2024-05-01T10:04:00.000Z")}));
        module.api->calls.clear();

        auto outcome = runTask(module.repository->loadConversation(u1, "t1", c.refresh, 30));
        EXPECT_EQ(module.api->count("fetchThread"), c.fetches);
        if (c.fails) {
            const auto error = outcome.errorAs<ThreadModuleDomainError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), ThreadModuleDomainError::Kind::localSnapshotUnavailable);
            continue;
        }
        ASSERT_TRUE(outcome.succeeded()) << localizedDescription(outcome.error).toStdString();
        // Whatever was asked, the answer is the cache's content after the refresh.
        const QStringList expected = c.fetches ? QStringList{"m1", "m3"} : QStringList{"m1", "m2"};
        QStringList ids;
        for (const auto& m : outcome.value->messages.messages)
            ids << m.id;
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(outcome.value->details, *module.cached("t1"));
        if (c.fetches) {
            EXPECT_TRUE(module.bookkeeping("t1").isSnapshotCurrent());
        }
    }
}

TEST(DefaultThreadRepositoryTest, OlderMessagesPageFromTheCacheOnly)
{
    Module module;
    module.cacheThread();
    const ThreadConversationSnapshot newest = module.value(module.repository->loadConversation(u1, "t1", false, 1));
    ASSERT_EQ(newest.messages.messages.size(), 1);
    EXPECT_EQ(newest.messages.messages.first().id, "m2");
    EXPECT_TRUE(newest.messages.hasMore);

    const ThreadMessagePage older =
        module.value(module.repository->loadOlderMessages(u1, "t1", newest.messages.nextCursor, 30));
    ASSERT_EQ(older.messages.size(), 1);
    EXPECT_EQ(older.messages.first().id, "m1");
    EXPECT_FALSE(older.hasMore);
    EXPECT_TRUE(module.api->calls.isEmpty()) << module.api->calls.join(", ").toStdString();
}

TEST(DefaultThreadRepositoryTest, RefreshedRecordOfAnotherThreadIsRefusedWhole)
{
    Module module;
    module.api->answer("fetchThread", thread("t2", "2024-05-01T10:00:00.000Z",
                                             QJsonArray{message("m1", "2024-05-01T09:10:00.000Z")}));
    const auto error =
        module.failure<ThreadSupplementalDomainError>(module.repository->loadConversation(u1, "t1", true, 30));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ThreadSupplementalDomainError::responseIdentityMismatch("thread_id", "t1", "t2"));
    EXPECT_EQ(module.api->count("fetchThread"), 1);
    EXPECT_FALSE(module.cached("t1"));
    EXPECT_FALSE(module.cached("t2"));
    EXPECT_EQ(module.bookkeeping("t1"), ThreadSyncMetadata::empty(ConversationThreadID("t1")));
}

TEST(DefaultThreadRepositoryTest, AnswersOfAnotherAccountAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        QString userID;
        std::optional<QString> refusedAs; // the trimmed ID reported, or accepted
    };
    const Case cases[] = {
        {"own", "u1", std::nullopt},
        {"blank is nobody's", "  ", std::nullopt},
        {"another user, spaced", " u2 ", QStringLiteral("u2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module module;
        module.api->answer("fetchThread", thread("t1", "2024-05-01T10:00:00.000Z", QJsonArray{}, c.userID));
        module.api->answer("createThread", thread("t5", "2024-05-01T10:00:00.000Z", QJsonArray{}, c.userID));
        auto loaded = runTask(module.repository->loadConversation(u1, "t1", true, 30));
        auto created = runTask(module.repository->createThread(u1, newThread()));
        if (!c.refusedAs) {
            EXPECT_TRUE(loaded.succeeded());
            ASSERT_TRUE(created.succeeded());
            EXPECT_EQ(created.value->ownerUserID, u1);
            EXPECT_TRUE(module.bookkeeping("t5").isSnapshotCurrent()) << "a new thread starts complete";
            continue;
        }
        const auto expected = ThreadSupplementalDomainError::responseAccountMismatch(u1, *c.refusedAs);
        EXPECT_EQ(loaded.errorAs<ThreadSupplementalDomainError>(), expected);
        EXPECT_EQ(created.errorAs<ThreadSupplementalDomainError>(), expected);
        EXPECT_FALSE(module.cached("t1"));
        EXPECT_FALSE(module.cached("t5"));
        EXPECT_FALSE(module.bookkeeping("t5").hasCompleteSnapshot);
    }
}

TEST(DefaultThreadRepositoryTest, PendingMessageSurvivesRefreshesUntilSynchronised)
{
    Module module;
    module.cacheThread();

    ConversationThreadMessage local;
    local.id = QStringLiteral("local-1");
    local.threadID = ConversationThreadID("t1");
    local.createdAt = utc("2024-05-01T10:30:00.000Z");
    ConversationThreadContentPart text;
    text.kind = ConversationThreadContentKind::text;
    text.text = QStringLiteral("hello");
    local.content = {text};
    module.run(module.repository->persistMessage(u1, local, true));
    EXPECT_EQ(module.cached("t1")->updatedAt, local.createdAt) << "a newer message moves the thread's change time";

    ConversationThreadMessage old = local;
    old.id = QStringLiteral("old-1");
    old.createdAt = utc("2024-05-01T08:00:00.000Z");
    module.run(module.repository->persistMessage(u1, old, false));
    EXPECT_EQ(module.cached("t1")->updatedAt, local.createdAt) << "an older one does not move it back";
    EXPECT_EQ(module.bookkeeping("t1").pendingMessageIDs, QSet<QString>{"local-1"});

    // The service does not list the local message yet: only the pending one survives.
    module.run(module.repository->refreshConversation(u1, "t1"));
    EXPECT_EQ(module.cachedMessageIDs("t1"), (QStringList{"m1", "m2", "local-1"}));

    module.run(module.repository->markMessageSynchronized(u1, "t1", "local-1"));
    EXPECT_FALSE(module.bookkeeping("t1").hasPendingLocalChanges);
    module.run(module.repository->refreshConversation(u1, "t1"));
    EXPECT_EQ(module.cachedMessageIDs("t1"), (QStringList{"m1", "m2"}));

    // A message is never cached without its thread.
    ConversationThreadMessage stray = local;
    stray.threadID = ConversationThreadID("t404");
    const auto error = module.failure<ThreadModuleDomainError>(module.repository->persistMessage(u1, stray, true));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ThreadModuleDomainError::Kind::localSnapshotUnavailable);
}

QCoro::Task<void> updateMetadata(std::shared_ptr<DefaultThreadRepository> repository,
                                 ConversationThreadLocalMetadataUpdate update)
{
    co_await repository->updateLocalMetadata(u1, std::move(update));
}

QCoro::Task<void> bothFinished(QCoro::Task<void> first, QCoro::Task<void> second)
{
    co_await std::move(first);
    co_await std::move(second);
}

TEST(DefaultThreadRepositoryTest, ConcurrentLocalChangesToOneThreadAllLand)
{
    // A reply's end stores the thread's new status while its message is saved, which moves the
    // thread's change time: neither write may put back what the other replaced.
    Module module;
    module.cacheThread();

    ConversationThreadMessage reply;
    reply.id = QStringLiteral("reply-1");
    reply.threadID = ConversationThreadID("t1");
    reply.createdAt = utc("2024-05-01T11:00:00.000Z");
    ConversationThreadLocalMetadataUpdate finished;
    finished.threadID = ConversationThreadID("t1");
    finished.status = QStringLiteral("completed");

    // The message is written first; the status waits behind a busy writer, so the thread's
    // change time is worked out while the new status is not stored yet.
    QCoro::Task<void> message = module.repository->persistMessage(u1, reply, false);
    auto open = std::make_shared<std::atomic<bool>>(false);
    QCoro::Task<void> busy = module.controller.perform(WriteContext::accountRuntime,
                                                       [open](QSqlDatabase&, StoreChangeSet&) {
                                                           while (!open->load())
                                                               std::this_thread::sleep_for(1ms);
                                                       });
    QCoro::Task<void> metadata = updateMetadata(module.repository, finished);
    QTimer::singleShot(100ms, [open] { open->store(true); });
    module.run(bothFinished(std::move(busy), bothFinished(std::move(message), std::move(metadata))));

    const std::optional<ConversationThreadDetails> stored = module.cached("t1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, QStringLiteral("completed"));
    EXPECT_EQ(stored->updatedAt, reply.createdAt);
}

TEST(DefaultThreadRepositoryTest, ChangesReachTheCacheOnlyAfterAnAcceptedAnswer)
{
    Module module;
    module.cacheThread();
    const ConversationThreadDetails before = *module.cached("t1");
    const ThreadSyncMetadata bookkeeping = module.bookkeeping("t1");

    // Refused by the service, or answered for another thread: nothing changes locally.
    module.api->fail("renameThread", AuthError::serverError("down"));
    EXPECT_TRUE(module.failure<AuthError>(module.repository->renameThread(u1, "t1", "Trip")));
    module.api->answer("renameThread", thread("t9", "2024-05-01T11:00:00.000Z", std::nullopt, u1, "Trip"));
    EXPECT_EQ(module.failure<ThreadSupplementalDomainError>(module.repository->renameThread(u1, "t1", "Trip")),
              ThreadSupplementalDomainError::responseIdentityMismatch("thread_id", "t1", "t9"));
    module.api->answer("assignThreadToProject", thread("t9", "2024-05-01T11:00:00.000Z"));
    EXPECT_TRUE(module.failure<ThreadSupplementalDomainError>(module.repository->assignThreadToProject(u1, "t1", "p1")));
    EXPECT_EQ(*module.cached("t1"), before);
    EXPECT_FALSE(module.cached("t9"));
    EXPECT_EQ(module.bookkeeping("t1"), bookkeeping);

    // Accepted: the record and its change time are kept; the cached conversation becomes stale.
    module.api->answer("renameThread", thread("t1", "2024-05-01T11:00:00.000Z", std::nullopt, u1, "Trip"));
    EXPECT_EQ(module.value(module.repository->renameThread(u1, "t1", "Trip")).name, "Trip");
    EXPECT_EQ(module.cached("t1")->name, "Trip");
    EXPECT_EQ(module.bookkeeping("t1").remoteUpdatedAt, utc("2024-05-01T11:00:00.000Z"));
    EXPECT_FALSE(module.bookkeeping("t1").isSnapshotCurrent());

    // A caller that gave up stops the deletion after the service's answer, before any local write.
    module.api->answer("deleteThread", QJsonObject{});
    platform::CancellationSource gaveUp;
    gaveUp.cancel();
    EXPECT_TRUE(module.failure<CancelledError>(module.repository->deleteThread(u1, "t1", gaveUp.token())));
    EXPECT_EQ(module.api->count("deleteThread"), 1);
    EXPECT_EQ(module.value(module.repository->loadLocalCatalog(u1)).size(), 1);

    // Deleted: hidden from the catalogue, its messages kept, its bookkeeping gone.
    module.run(module.repository->deleteThread(u1, "t1"));
    EXPECT_TRUE(module.value(module.repository->loadLocalCatalog(u1)).isEmpty());
    ASSERT_TRUE(module.cached("t1"));
    EXPECT_FALSE(module.cached("t1")->isVisible);
    EXPECT_EQ(module.cachedMessageIDs("t1"), (QStringList{"m1", "m2"}));
    EXPECT_EQ(module.bookkeeping("t1"), ThreadSyncMetadata::empty(ConversationThreadID("t1")));
}

TEST(DefaultThreadRepositoryTest, UploadAnswersAreChecked)
{
    UploadConversationThreadMessageInput input;
    input.threadID = ConversationThreadID("t1");
    input.userMessage = QStringLiteral("look");
    input.files = {ConversationThreadUploadFile{"a.png", "image/png", "png"}};
    {
        Module module;
        module.cacheThread();
        module.api->answer("postMessageUpload", thread("t2", "2024-05-01T11:00:00.000Z", QJsonArray{}));
        EXPECT_EQ(module.failure<ThreadSupplementalDomainError>(module.repository->uploadImages(u1, input, 30)),
                  ThreadSupplementalDomainError::responseIdentityMismatch("thread_id", "t1", "t2"));
        module.api->answer("postMessageUpload", thread("t1", "2024-05-01T11:00:00.000Z"));
        EXPECT_EQ(module.failure<ThreadSupplementalDomainError>(module.repository->uploadFiles(u1, input, 30)),
                  ThreadSupplementalDomainError::incompleteUploadSnapshot());
        EXPECT_FALSE(module.cached("t2"));
        EXPECT_EQ(module.cachedMessageIDs("t1"), (QStringList{"m1", "m2"}));
        EXPECT_EQ(module.api->calls, (QStringList{"postMessageUpload images", "postMessageUpload files"}));

        module.api->answer("postMessageUpload",
                           thread("t1", "2024-05-01T11:00:00.000Z",
                                  QJsonArray{message("m1", "2024-05-01T09:10:00.000Z"),
                                             message("m2", "2024-05-01T09:20:00.000Z"),
                                             message("m4", "2024-05-01T11:00:00.000Z")}));
        const ThreadConversationSnapshot snapshot = module.value(module.repository->uploadImages(u1, input, 2));
        ASSERT_EQ(snapshot.messages.messages.size(), 2);
        EXPECT_EQ(snapshot.messages.messages.last().id, "m4");
        EXPECT_TRUE(module.bookkeeping("t1").isSnapshotCurrent());
    }
}

TEST(DefaultThreadRepositoryTest, FavouritesUpdateOnlyCachedMessagesAndNeverFailForUncachedOnes)
{
    Module module;
    module.cacheThread();

    // A page across threads: m1 is cached, m9 belongs to a thread never opened here.
    module.api->answer(
        "fetchFavoriteMessages",
        QJsonObject{{"messages", QJsonArray{[] {
                         QJsonObject m = message("m9", "2024-05-01T09:00:00.000Z", "t9");
                         m.insert("is_favorite", true);
                         return m;
                     }(),
                                            [] {
                                                QJsonObject m = message("m1", "2024-05-01T09:10:00.000Z", "t1");
                                                m.insert("is_favorite", true);
                                                m.insert("favorite_at", "2024-05-01T11:00:00.000Z");
                                                return m;
                                            }()}},
                    {"limit", 20},
                    {"has_more", true},
                    {"next_cursor", " f2 "}});
    const ThreadFavoriteMessagesPage page =
        module.value(module.repository->loadFavoriteMessages(u1, std::nullopt, 20, std::nullopt));
    ASSERT_EQ(page.messages.size(), 2);
    EXPECT_EQ(page.messages.at(0).id, "m9");
    EXPECT_EQ(page.limit, 20);
    EXPECT_EQ(page.nextCursor, ThreadFavoriteCursor("f2"));
    const auto cachedM1 = module.value(module.store->fetchMessagePage(u1, "t1", std::nullopt, 100)).messages.first();
    EXPECT_TRUE(cachedM1.isFavorite);
    EXPECT_EQ(cachedM1.favoriteAt, utc("2024-05-01T11:00:00.000Z"));

    // The service accepted the favourite: an uncached message is no failure.
    module.api->answer("favoriteMessage", [](const QStringList& args) { return userState(args.at(0), args.at(1)); });
    const ConversationThreadMessageUserState state = module.value(module.repository->favoriteMessage(u1, "t9", "m9"));
    EXPECT_TRUE(state.isFavorite);

    // An answer about another message or user is refused, and the cache keeps its state.
    module.api->answer("unfavoriteMessage", userState("t1", "m2"));
    EXPECT_EQ(module.failure<ThreadSupplementalDomainError>(module.repository->unfavoriteMessage(u1, "t1", "m1")),
              ThreadSupplementalDomainError::responseIdentityMismatch("message_id", "m1", "m2"));
    module.api->answer("unfavoriteMessage", userState("t1", "m1", "u2"));
    EXPECT_EQ(module.failure<ThreadSupplementalDomainError>(module.repository->unfavoriteMessage(u1, "t1", "m1")),
              ThreadSupplementalDomainError::responseAccountMismatch(u1, "u2"));
    EXPECT_TRUE(module.value(module.store->fetchMessagePage(u1, "t1", std::nullopt, 100)).messages.first().isFavorite);
}
