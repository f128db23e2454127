// The reads the thread and model stores rely on: what they return and what they cost.
#include "StoreTestSupport.h"

#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::storetest;

namespace {

QStringList messageIDs(SqlStatement& statement)
{
    statement.exec();
    QStringList ids;
    while (statement.next())
        ids << statement.value("messageID").toString();
    return ids;
}

TEST(StoreFetchesTest, EveryFetchReadsThroughAnIndexWithoutSorting)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));

    const std::vector<std::pair<const char*, SqlText>> fetches {
        {"threadSummaries", StoreFetches::threadSummaries},
        {"thread", StoreFetches::thread},
        {"messagePage", StoreFetches::messagePage},
        {"messagePageBefore", StoreFetches::messagePageBefore},
        {"message", StoreFetches::message},
        {"threadMessages", StoreFetches::threadMessages},
        {"modelCatalog", StoreFetches::modelCatalog},
        {"modelCatalogEntry", StoreFetches::modelCatalogEntry},
        {"modelConfigs", StoreFetches::modelConfigs},
        {"modelConfig", StoreFetches::modelConfig},
        {"modelEnablements", StoreFetches::modelEnablements},
        {"modelEnablement", StoreFetches::modelEnablement},
        {"recentSelections", StoreFetches::recentSelections},
        {"recentSelectionByCombination", StoreFetches::recentSelectionByCombination},
        {"recentSelectionByLocalID", StoreFetches::recentSelectionByLocalID},
        {"syncMetadata", StoreFetches::syncMetadata},
    };
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z]+)"));
    for (const auto& [name, fetch] : fetches) {
        SCOPED_TRACE(name);
        QSqlQuery plan(controller.viewContext());
        ASSERT_TRUE(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + fetch.toString())) << qPrintable(plan.lastError().text());
        for (auto match = placeholder.globalMatch(fetch.toString()); match.hasNext();)
            plan.bindValue(match.next().captured(0), QStringLiteral("x"));
        ASSERT_TRUE(plan.exec()) << qPrintable(plan.lastError().text());
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        ASSERT_FALSE(steps.isEmpty());
        const QString planText = steps.join(QStringLiteral(" | "));
        for (const QString& step : steps) {
            EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN"))) << qPrintable(planText);
            EXPECT_FALSE(step.contains(QStringLiteral("TEMP B-TREE"))) << qPrintable(planText);
        }
        // Every value the fetch matches on narrows the index search, rather than filtering the
        // rows of a wider one.
        static const QRegularExpression boundEquality(QStringLiteral("= :"));
        static const QRegularExpression searchedEquality(QStringLiteral("\\w=\\?"));
        EXPECT_GE(planText.count(searchedEquality), fetch.toString().count(boundEquality)) << qPrintable(planText);
    }
}

TEST(StoreFetchesTest, MessagePagesRunNewestFirstAndStayWithinTheUsersThread)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));
    QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
        const StoreObjectID mine = insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t1"));
        // Three at the same instant, one earlier: ties are broken by message ID.
        for (const char* id : {"b", "a", "c"})
            insertMessage(db, changes, mine, QString::fromLatin1(id), at(10, 250));
        insertMessage(db, changes, mine, QStringLiteral("z-older"), at(9));
        // The same thread ID for another user, and a message that lost its thread.
        const StoreObjectID theirs = insertThread(db, changes, QStringLiteral("u2"), QStringLiteral("t1"));
        insertMessage(db, changes, theirs, QStringLiteral("other-user"), at(11));
        insertMessage(db, changes, std::nullopt, QStringLiteral("orphan"), at(12));
    }));

    SqlStatement first(controller.viewContext(), StoreFetches::messagePage);
    first.bind(":userID", QStringLiteral("u1")).bind(":threadID", QStringLiteral("t1")).bind(":limit", 3);
    EXPECT_EQ(messageIDs(first), QStringList({"c", "b", "a"}));

    SqlStatement before(controller.viewContext(), StoreFetches::messagePageBefore);
    before.bind(":userID", QStringLiteral("u1"))
        .bind(":threadID", QStringLiteral("t1"))
        .bind(":cursorCreatedAt", StoreCoding::fromDate(at(10, 250)))
        .bind(":cursorMessageID", QStringLiteral("b"))
        .bind(":limit", 3);
    EXPECT_EQ(messageIDs(before), QStringList({"a", "z-older"}));

    SqlStatement all(controller.viewContext(), StoreFetches::threadMessages);
    all.bind(":userID", QStringLiteral("u2")).bind(":threadID", QStringLiteral("t1"));
    EXPECT_EQ(messageIDs(all), QStringList({"other-user"}));

    SqlStatement orphan(controller.viewContext(), StoreFetches::message);
    orphan.bind(":userID", QStringLiteral("u1")).bind(":threadID", QStringLiteral("t1")).bind(":messageID", QStringLiteral("orphan"));
    EXPECT_TRUE(messageIDs(orphan).isEmpty());
}

TEST(StoreFetchesTest, ThreadSummariesListOnlyTheUsersVisibleThreadsNewestFirst)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));
    QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("b"), at(5));
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("a"), at(5));
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("newest"), at(7));
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("undated"));
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("hidden"), at(8), false);
        insertThread(db, changes, QStringLiteral("u2"), QStringLiteral("theirs"), at(9));
    }));

    SqlStatement summaries(controller.viewContext(), StoreFetches::threadSummaries);
    summaries.bind(":userID", QStringLiteral("u1")).exec();
    QStringList ids;
    while (summaries.next())
        ids << summaries.value("threadID").toString();
    EXPECT_EQ(ids, QStringList({"newest", "a", "b", "undated"}));
}

} // namespace
