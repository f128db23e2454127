// The thread cache on a well-filled store: 2,000 threads and 50,000 messages of one user (one
// thread holds 1,000 of them). Each path is measured next to its floor, a bare QtSql SELECT of
// the same rows in the same run:
// - the catalogue: every visible thread of the user (the catalogue has no page limit);
// - opening the 1,000-message thread: its details and its newest page of 100;
// - paging back through that thread, 100 at a time, to its first message;
// - replacing that conversation with 1,000 messages, unchanged (a refresh with no news) and
//   with every message rewritten.
// Reads go through indexes, so opening and paging cost the page, not the table; the store's
// extra over the floor is the mapping into domain records (content JSON, dates).
#include "features/threads/data/ThreadLocalStore.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreCoding.h"
#include "store/StoreFetches.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>

#include "support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace velmor;

namespace {

constexpr int kThreadCount = 2'000;
constexpr int kMessageCount = 50'000;
constexpr int kConversationSize = 1'000;
constexpr int kPageSize = 100;
const QString kUser = QStringLiteral("bench-user");
const QString kConversation = QStringLiteral("thread-0000");

QDateTime base()
{
    return QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());
}

QString threadID(int index)
{
    return QStringLiteral("thread-%1").arg(index, 4, 10, QLatin1Char('0'));
}

QString messageText(int index, int version)
{
    return QStringLiteral("Message %1 (v%2): a reply of ordinary length, with a few sentences of text so that the "
                          "stored content is about as large as a typical chat turn. It mentions `code`, a list and "
                          "a link to https://example.com/%1 for good measure.")
        .arg(index)
        .arg(version);
}

ConversationThreadMessage conversationMessage(int index, int version)
{
    ConversationThreadContentPart part;
    part.kind = ConversationThreadContentKind::text;
    part.text = messageText(index, version);
    ConversationThreadMessage message;
    message.id = QStringLiteral("c-%1").arg(index, 5, 10, QLatin1Char('0'));
    message.threadID = ConversationThreadID(kConversation);
    message.sender = index % 2 ? ConversationThreadMessageSender::assistant : ConversationThreadMessageSender::user;
    message.modelID = QStringLiteral("gpt-bench");
    message.content = {part};
    message.createdAt = base().addSecs(index);
    return message;
}

ConversationThreadDetails conversationDetails()
{
    ConversationThreadDetails details;
    details.id = ConversationThreadID(kConversation);
    details.ownerUserID = kUser;
    details.name = QStringLiteral("Thread 0");
    details.llmProvider = QStringLiteral("openai");
    details.modelID = QStringLiteral("gpt-bench");
    details.createdAt = base();
    details.updatedAt = base().addDays(30);
    return details;
}

// The store, filled once for every benchmark of the run.
struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<PersistenceController> controller;
    std::unique_ptr<ThreadLocalStore> store;
    std::vector<ThreadMessageCursor> pageCursors; // the cursor before each older page, newest first

    Fixture()
    {
        controller = std::make_unique<PersistenceController>(QDir(folder.path()).filePath(QStringLiteral("Tarvo.sqlite")));
        store = std::make_unique<ThreadLocalStore>(*controller);
        fill();
        QList<ConversationThreadMessage> messages;
        for (int i = 0; i < kConversationSize; ++i)
            messages << conversationMessage(i, 0);
        QCoro::waitFor(store->saveConversation(conversationDetails(), messages, {}, kUser));

        std::optional<ThreadMessageCursor> cursor;
        do {
            const ThreadMessagePage page =
                QCoro::waitFor(store->fetchMessagePage(kUser, kConversation, cursor, kPageSize));
            cursor = page.hasMore ? page.nextCursor : std::nullopt;
            if (cursor)
                pageCursors.push_back(*cursor);
        } while (cursor);
    }

    // One transaction of prepared inserts: the rows as the store writes them.
    void fill()
    {
        QCoro::waitFor(controller->perform(WriteContext::accountRuntime, [](QSqlDatabase& database, StoreChangeSet&) {
            SqlStatement thread(database, "INSERT INTO ThreadEntity (threadID, userID, name, type, llmProvider, model, "
                                          "isVisible, createdAt, updatedAt) VALUES (:threadID, :userID, :name, "
                                          "'message', 'openai', 'gpt-bench', 1, :createdAt, :updatedAt)");
            SqlStatement message(database, "INSERT INTO MessageEntity (messageID, threadID, toThread, sender, model, "
                                           "createdAt, timestamp, content, isFavorite, isRead) VALUES (:messageID, "
                                           ":threadID, :toThread, :sender, 'gpt-bench', :createdAt, :timestamp, "
                                           ":content, 0, 1)");
            // The 1,000-message thread is filled by the store itself; the rest share the others.
            const int perThread = (kMessageCount - kConversationSize) / (kThreadCount - 1) + 1;
            int remaining = kMessageCount - kConversationSize;
            for (int t = 1; t < kThreadCount; ++t) {
                const QDateTime created = base().addSecs(-t * 600);
                thread.bind(":threadID", threadID(t))
                    .bind(":userID", kUser)
                    .bind(":name", QStringLiteral("Thread %1").arg(t))
                    .bind(":createdAt", StoreCoding::fromDate(created))
                    .bind(":updatedAt", StoreCoding::fromDate(created.addSecs(3600)))
                    .exec();
                const qint64 objectID = thread.lastInsertID();
                for (int m = 0; m < perThread && remaining > 0; ++m, --remaining) {
                    const QDateTime at = created.addSecs(m * 10);
                    const QString content = QString::fromUtf8(
                        QJsonDocument(QJsonArray {QJsonObject {{"type", "text"}, {"text", messageText(m, 0)}}})
                            .toJson(QJsonDocument::Compact));
                    message.bind(":messageID", QStringLiteral("m-%1-%2").arg(t).arg(m))
                        .bind(":threadID", threadID(t))
                        .bind(":toThread", objectID)
                        .bind(":sender", m % 2 ? QStringLiteral("assistant") : QStringLiteral("user"))
                        .bind(":createdAt", StoreCoding::fromDate(at))
                        .bind(":timestamp", at.toString(Qt::ISODateWithMs))
                        .bind(":content", content)
                        .exec();
                }
            }
        }));
    }
};

// Made on first use and dropped before the application object: the store's write threads need
// the application to shut down.
std::unique_ptr<Fixture> sharedFixture;

Fixture& fixture()
{
    if (!sharedFixture)
        sharedFixture = std::make_unique<Fixture>();
    return *sharedFixture;
}

// Reads every column of every row, the least any mapping has to do.
qint64 drain(SqlStatement& statement)
{
    statement.exec();
    const int columns = statement.query().record().count();
    qint64 rows = 0;
    while (statement.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(statement.value(c));
        ++rows;
    }
    return rows;
}

void BM_CatalogueFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        SqlStatement rows(f.controller->viewContext(), StoreFetches::threadSummaries);
        rows.bind(":userID", kUser);
        if (drain(rows) != kThreadCount)
            state.SkipWithError("unexpected row count");
    }
}
BENCHMARK(BM_CatalogueFloor)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_CatalogueStore(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const QList<ConversationThreadSummary> summaries = QCoro::waitFor(f.store->fetchThreadSummaries(kUser));
        if (summaries.size() != kThreadCount)
            state.SkipWithError("unexpected thread count");
    }
}
BENCHMARK(BM_CatalogueStore)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenConversationFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        SqlStatement thread(f.controller->viewContext(), StoreFetches::thread);
        thread.bind(":userID", kUser).bind(":threadID", kConversation);
        SqlStatement page(f.controller->viewContext(), StoreFetches::messagePage);
        page.bind(":userID", kUser).bind(":threadID", kConversation).bind(":limit", kPageSize + 1);
        if (drain(thread) != 1 || drain(page) != kPageSize + 1)
            state.SkipWithError("unexpected row count");
    }
}
BENCHMARK(BM_OpenConversationFloor)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenConversationStore(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const std::optional<ConversationThreadDetails> details =
            QCoro::waitFor(f.store->fetchThreadDetails(kUser, kConversation));
        const ThreadMessagePage page =
            QCoro::waitFor(f.store->fetchMessagePage(kUser, kConversation, std::nullopt, kPageSize));
        if (!details || page.messages.size() != kPageSize || !page.hasMore)
            state.SkipWithError("unexpected page");
    }
}
BENCHMARK(BM_OpenConversationStore)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PageBackFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 rows = 0;
        for (const ThreadMessageCursor& cursor : f.pageCursors) {
            SqlStatement page(f.controller->viewContext(), StoreFetches::messagePageBefore);
            page.bind(":userID", kUser)
                .bind(":threadID", kConversation)
                .bind(":cursorCreatedAt", StoreCoding::fromDate(cursor.createdAt))
                .bind(":cursorMessageID", cursor.messageID)
                .bind(":limit", kPageSize + 1);
            rows += drain(page);
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_PageBackFloor)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_PageBackStore(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        int messages = kPageSize; // the newest page, already open
        std::optional<ThreadMessageCursor> cursor = f.pageCursors.front();
        while (cursor) {
            const ThreadMessagePage page =
                QCoro::waitFor(f.store->fetchMessagePage(kUser, kConversation, cursor, kPageSize));
            messages += page.messages.size();
            cursor = page.hasMore ? page.nextCursor : std::nullopt;
        }
        if (messages != kConversationSize)
            state.SkipWithError("paging missed messages");
    }
}
BENCHMARK(BM_PageBackStore)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_ReplaceConversationFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        SqlStatement rows(f.controller->viewContext(), StoreFetches::threadMessages);
        rows.bind(":userID", kUser).bind(":threadID", kConversation);
        if (drain(rows) != kConversationSize)
            state.SkipWithError("unexpected row count");
    }
}
BENCHMARK(BM_ReplaceConversationFloor)->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(3)->ReportAggregatesOnly(true);

// Argument 0: the service returns what is cached; 1: every message differs from the cache.
void BM_ReplaceConversationStore(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool rewriteAll = state.range(0) == 1;
    QList<ConversationThreadMessage> versions[2];
    for (int i = 0; i < kConversationSize; ++i) {
        versions[0] << conversationMessage(i, 0);
        versions[1] << conversationMessage(i, 1);
    }
    QCoro::waitFor(f.store->saveConversation(conversationDetails(), versions[0], {}, kUser));
    int next = 0;
    for (auto _ : state) {
        if (rewriteAll)
            next = 1 - next;
        QCoro::waitFor(f.store->saveConversation(conversationDetails(), versions[next], {}, kUser));
    }
    QCoro::waitFor(f.store->saveConversation(conversationDetails(), versions[0], {}, kUser));
}
BENCHMARK(BM_ReplaceConversationStore)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Prints each store path's cost relative to its floor after the usual table.
class RatioReporter : public velmor::bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_CatalogueStore", "BM_CatalogueFloor"},
            {"BM_OpenConversationStore", "BM_OpenConversationFloor"},
            {"BM_PageBackStore", "BM_PageBackFloor"},
            {"BM_ReplaceConversationStore0", "BM_ReplaceConversationFloor"},
            {"BM_ReplaceConversationStore1", "BM_ReplaceConversationFloor"},
        };
        for (const auto& [path, floor] : pairs) {
            if (const double r = ratio(path, floor); r > 0)
                std::printf("%s / %s (medians): %.2fx\n", path, floor, r);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    sharedFixture.reset();
    return 0;
}
