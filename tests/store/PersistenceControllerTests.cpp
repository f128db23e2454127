#include "StoreTestSupport.h"

#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmor;
using namespace velmor::storetest;

namespace {

TEST(PersistenceControllerTest, FreshStoreHasTheCurrentSchemaInWriteAheadMode)
{
    QTemporaryDir folder;
    PersistenceController controller(QDir(folder.path()).filePath(QStringLiteral("nested/Tarvo.sqlite")));
    const QSqlDatabase view = controller.viewContext();

    EXPECT_EQ(StoreSchema::userVersion(view), StoreSchema::currentVersion());
    EXPECT_EQ(scalar(view, "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(view, "PRAGMA foreign_keys").toInt(), 1);
    for (const StoreEntity entity : allStoreEntities) {
        SqlStatement table(view, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = :name");
        table.bind(":name", entityName(entity)).exec();
        ASSERT_TRUE(table.next());
        EXPECT_EQ(table.value(0).toInt(), 1) << qPrintable(entityName(entity));
    }
    // A fresh store answers every fetch with nothing.
    SqlStatement threads(view, StoreFetches::threadSummaries);
    threads.bind(":userID", QStringLiteral("u1")).exec();
    EXPECT_FALSE(threads.next());
    EXPECT_FALSE(controller.movedAsidePath().has_value());
}

TEST(PersistenceControllerTest, NamedConnectionsLiveOnTheirOwnThreads)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));

    EXPECT_EQ(controller.viewContext().connectionName(), QStringLiteral("Velmor.ViewContext"));
    EXPECT_TRUE(controller.viewContext().isOpen());
    // The view connection reads only.
    EXPECT_THROW(SqlStatement::run(controller.viewContext(), "INSERT INTO Item (timestamp) VALUES (1)"), StoreError);

    struct Seen {
        QString connection;
        QString threadName;
        QThread* thread = nullptr;
        int foreignKeys = 0;
    };
    auto probe = [](QSqlDatabase& database, StoreChangeSet&) {
        return Seen {database.connectionName(), QThread::currentThread()->objectName(), QThread::currentThread(),
                      scalar(database, "PRAGMA foreign_keys").toInt()};
    };
    const Seen account = QCoro::waitFor(controller.perform(WriteContext::accountRuntime, probe));
    const Seen models = QCoro::waitFor(controller.perform(WriteContext::modelSynchronization, probe));

    EXPECT_EQ(account.connection, QStringLiteral("Velmor.AccountRuntime.WriteContext"));
    EXPECT_EQ(account.threadName, account.connection);
    EXPECT_EQ(models.connection, QStringLiteral("Velmor.ModelSynchronization.WriteContext"));
    EXPECT_EQ(models.threadName, models.connection);
    EXPECT_NE(account.thread, QCoreApplication::instance()->thread());
    EXPECT_NE(models.thread, QCoreApplication::instance()->thread());
    EXPECT_NE(account.thread, models.thread);
    EXPECT_EQ(account.foreignKeys, 1);
    EXPECT_EQ(models.foreignKeys, 1);

    // The names are the process's: a second controller is refused and the open store stays.
    QTemporaryDir other;
    EXPECT_THROW(PersistenceController second(storePath(other)), StoreError);
    EXPECT_FALSE(QFileInfo::exists(storePath(other)));
    EXPECT_TRUE(controller.viewContext().isOpen());
}

TEST(PersistenceControllerTest, CommittedWritesAreAnnouncedWithTheirChangesAndAuthor)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));
    QSignalSpy saves(&controller, &PersistenceController::didSave);

    struct Ids {
        StoreObjectID thread, first, second;
    };
    const Ids ids = QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
        const StoreObjectID thread = insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t1"), at(0));
        return Ids {thread, insertMessage(db, changes, thread, QStringLiteral("m1"), at(1)),
                    insertMessage(db, changes, thread, QStringLiteral("m2"), at(2))};
    }));
    // Announced before the caller resumes, and visible to the view connection by then.
    ASSERT_EQ(saves.count(), 1);
    const auto inserted = saves.takeFirst().at(0).value<StoreChangeSet>();
    EXPECT_EQ(inserted.transactionAuthor(), QStringLiteral("AccountRuntime"));
    EXPECT_EQ(inserted.inserted(StoreEntity::ThreadEntity), QSet<StoreObjectID>({ids.thread}));
    EXPECT_EQ(inserted.inserted(StoreEntity::MessageEntity), QSet<StoreObjectID>({ids.first, ids.second}));
    EXPECT_TRUE(inserted.updated(StoreEntity::ThreadEntity).isEmpty());
    EXPECT_EQ(scalar(controller.viewContext(), "SELECT count(*) FROM MessageEntity").toInt(), 2);

    QCoro::waitFor(controller.perform(WriteContext::modelSynchronization, [ids](QSqlDatabase& db, StoreChangeSet& changes) {
        SqlStatement::run(db, "UPDATE ThreadEntity SET name = :name WHERE objectID = :id",
                          {{":name", QStringLiteral("Renamed")}, {":id", ids.thread}});
        changes.recordUpdate(StoreEntity::ThreadEntity, ids.thread);
        SqlStatement::run(db, "DELETE FROM MessageEntity WHERE objectID = :id", {{":id", ids.first}});
        changes.recordDelete(StoreEntity::MessageEntity, ids.first);
    }));
    ASSERT_EQ(saves.count(), 1);
    const auto changed = saves.takeFirst().at(0).value<StoreChangeSet>();
    EXPECT_EQ(changed.transactionAuthor(), QStringLiteral("ModelSynchronization"));
    EXPECT_EQ(changed.updated(StoreEntity::ThreadEntity), QSet<StoreObjectID>({ids.thread}));
    EXPECT_EQ(changed.deleted(StoreEntity::MessageEntity), QSet<StoreObjectID>({ids.first}));
    EXPECT_EQ(changed.entities(), QList<StoreEntity>({StoreEntity::ThreadEntity, StoreEntity::MessageEntity}));

    // Deleting the thread takes its messages with it; a job that records nothing announces nothing.
    QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [ids](QSqlDatabase& db, StoreChangeSet&) {
        SqlStatement::run(db, "DELETE FROM ThreadEntity WHERE objectID = :id", {{":id", ids.thread}});
    }));
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(scalar(controller.viewContext(), "SELECT count(*) FROM MessageEntity").toInt(), 0);
}

TEST(PersistenceControllerTest, FailedJobsRollBackAndAnnounceNothing)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));
    QSignalSpy saves(&controller, &PersistenceController::didSave);

    struct Case {
        const char* name;
        std::function<void(QSqlDatabase&)> failAfterInsert;
    };
    const std::vector<Case> cases {
        {"the job throws", [](QSqlDatabase&) { throw std::runtime_error("job failed"); }},
        // STRICT tables and CHECK constraints refuse a Boolean that is not 0 or 1.
        {"a statement fails", [](QSqlDatabase& db) {
             SqlStatement::run(db, "INSERT INTO ThreadEntity (userID, threadID, isVisible) VALUES ('u', 't2', 2)");
         }},
        // The same (userID, threadID) twice.
        {"a constraint fails", [](QSqlDatabase& db) {
             SqlStatement::run(db, "INSERT INTO ThreadEntity (userID, threadID) VALUES ('u1', 't1')");
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto task = controller.perform(WriteContext::accountRuntime, [&testCase](QSqlDatabase& db, StoreChangeSet& changes) {
            insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t1"));
            testCase.failAfterInsert(db);
            return 1;
        });
        EXPECT_TRUE(failureOf(std::move(task)));
        EXPECT_EQ(scalar(controller.viewContext(), "SELECT count(*) FROM ThreadEntity").toInt(), 0);
        EXPECT_EQ(saves.count(), 0);
    }

    // The context is usable again after a failure.
    QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t1"));
    }));
    EXPECT_EQ(saves.count(), 1);
}

TEST(PersistenceControllerTest, BothWriteContextsWriteAtOnceWithoutFailing)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));

    std::vector<QCoro::Task<StoreObjectID>> tasks;
    for (int i = 0; i < 40; ++i) {
        const WriteContext context = i % 2 ? WriteContext::accountRuntime : WriteContext::modelSynchronization;
        tasks.push_back(controller.perform(context, [i](QSqlDatabase& db, StoreChangeSet& changes) {
            // Read first, then write: the upgrade that fails two deferred transactions.
            scalar(db, "SELECT count(*) FROM ThreadEntity");
            return insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t%1").arg(i));
        }));
    }
    for (auto& task : tasks)
        EXPECT_GT(QCoro::waitFor(std::move(task)), 0);
    EXPECT_EQ(scalar(controller.viewContext(), "SELECT count(*) FROM ThreadEntity").toInt(), 40);
}

TEST(PersistenceControllerTest, CallersOfJobsStillQueuedWhenTheStoreClosesAreWoken)
{
    QTemporaryDir folder;
    auto controller = std::make_unique<PersistenceController>(storePath(folder));
    auto task = controller->perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
        return insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t1"));
    });
    controller.reset();
    const std::exception_ptr failure = failureOf(std::move(task));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancelledError);
}

} // namespace
