// Opening the store: forward migrations, and the mending of a store that cannot be opened.
#include "StoreTestSupport.h"

#include "store/PersistenceController.h"
#include "store/StoreConnection.h"
#include "store/StoreSchema.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmor;
using namespace velmor::storetest;

namespace {

// Collects warnings while alive.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            s_lines << message;
            if (type == QtFatalMsg)
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static bool contains(const QString& start)
    {
        return std::any_of(s_lines.cbegin(), s_lines.cend(), [&](const QString& line) { return line.startsWith(start); });
    }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A file written through a plain connection that is not one of the store's.
void writeWithPlainConnection(const QString& path, std::initializer_list<SqlText> statements)
{
    {
        const QSqlDatabase database = StoreConnection::open(QStringLiteral("test.plain"), path);
        for (const SqlText& statement : statements)
            SqlStatement::run(database, statement);
    }
    StoreConnection::close(QStringLiteral("test.plain"));
}

std::vector<StoreMigration> migrationsWith(StoreMigration extra)
{
    auto steps = StoreSchema::migrations();
    steps.push_back(std::move(extra));
    return steps;
}

// A store at the current version holding two threads of one user.
void seedTwoThreads(const QString& path)
{
    PersistenceController controller(path);
    QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t1"));
        insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t2"));
    }));
}

TEST(StoreMigrationTest, AnOlderStoreIsMigratedForwardKeepingItsRows)
{
    QTemporaryDir folder;
    const QString path = storePath(folder);
    seedTwoThreads(path);

    const int next = StoreSchema::currentVersion() + 1;
    PersistenceController controller(path, migrationsWith({next, [](const QSqlDatabase& db) {
        SqlStatement::run(db, "ALTER TABLE ThreadEntity ADD COLUMN summary TEXT");
        SqlStatement::run(db, "UPDATE ThreadEntity SET summary = 'migrated'");
    }}));

    EXPECT_FALSE(controller.movedAsidePath().has_value());
    EXPECT_EQ(StoreSchema::userVersion(controller.viewContext()), next);
    SqlStatement row(controller.viewContext(), "SELECT threadID, summary FROM ThreadEntity ORDER BY threadID");
    row.exec();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value("threadID").toString(), QStringLiteral("t1"));
    EXPECT_EQ(row.value("summary").toString(), QStringLiteral("migrated"));
}

TEST(StoreMigrationTest, AFailingStepLeavesTheStoreAtTheVersionBeforeIt)
{
    QTemporaryDir folder;
    const QString path = storePath(folder);
    seedTwoThreads(path);
    const int current = StoreSchema::currentVersion();

    {
        const QSqlDatabase database = StoreConnection::open(QStringLiteral("test.migrate"), path);
        const auto steps = migrationsWith({current + 1, [](const QSqlDatabase& db) {
            SqlStatement::run(db, "CREATE TABLE Half (x INTEGER)");
            throw std::runtime_error("step failed half-way");
        }});
        EXPECT_THROW(StoreSchema::migrate(database, steps), StoreError);
        EXPECT_EQ(StoreSchema::userVersion(database), current);
        EXPECT_EQ(scalar(database, "SELECT count(*) FROM sqlite_schema WHERE name = 'Half'").toInt(), 0);
        EXPECT_EQ(scalar(database, "SELECT count(*) FROM ThreadEntity").toInt(), 2);
    }
    StoreConnection::close(QStringLiteral("test.migrate"));
}

struct BrokenStore {
    const char* name;
    std::function<void(const QString& path)> make;
    std::vector<StoreMigration> migrations;
};

TEST(StoreRecoveryTest, AStoreThatCannotBeOpenedIsMovedAsideAndReplaced)
{
    const int current = StoreSchema::currentVersion();
    const std::vector<BrokenStore> cases {
        {"garbage bytes with their own log files",
         [](const QString& path) {
             for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                 QFile file(path + suffix);
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                 file.write(QByteArray("this is not a database; ").repeated(200) + suffix.toUtf8());
             }
         },
         StoreSchema::migrations()},
        {"another program's database with a version number",
         [](const QString& path) {
             writeWithPlainConnection(path, {"CREATE TABLE Other (x INTEGER)", "PRAGMA user_version = 1"});
         },
         StoreSchema::migrations()},
        {"a store from a newer program",
         [](const QString& path) { writeWithPlainConnection(path, {"PRAGMA user_version = 999"}); },
         StoreSchema::migrations()},
        // A step that only the old rows make fail: a new store takes it.
        {"a failing migration", [](const QString& path) { seedTwoThreads(path); },
         migrationsWith({current + 1, [](const QSqlDatabase& db) {
             SqlStatement::run(db, "CREATE UNIQUE INDEX OneThreadPerUser ON ThreadEntity (userID)");
         }})},
    };

    for (const BrokenStore& broken : cases) {
        SCOPED_TRACE(broken.name);
        QTemporaryDir folder;
        const QString path = storePath(folder);
        broken.make(path);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray originalBytes = original.readAll();
        original.close();
        const bool hadLog = QFileInfo::exists(path + QStringLiteral("-wal"));

        LogCapture log;
        PersistenceController controller(path, broken.migrations);

        EXPECT_TRUE(log.contains(QStringLiteral("Unresolved error ")));
        ASSERT_TRUE(controller.movedAsidePath().has_value());
        const QString moved = *controller.movedAsidePath();
        EXPECT_TRUE(moved.startsWith(path + QLatin1Char('.'))) << qPrintable(moved);
        QFile kept(moved);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), originalBytes);
        if (hadLog) {
            EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("-wal")));
            EXPECT_TRUE(QFileInfo::exists(moved + QStringLiteral("-shm")));
        }

        // The new store works from the first write on.
        EXPECT_EQ(StoreSchema::userVersion(controller.viewContext()), broken.migrations.back().version);
        QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [](QSqlDatabase& db, StoreChangeSet& changes) {
            insertThread(db, changes, QStringLiteral("u1"), QStringLiteral("t-new"));
        }));
        EXPECT_EQ(scalar(controller.viewContext(), "SELECT threadID FROM ThreadEntity").toString(), QStringLiteral("t-new"));
    }
}

TEST(StoreRecoveryDeathTest, AStoreThatCannotBeCreatedEitherStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    // A regular file where the store's folder should be: nothing can be made under it.
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = QDir(blocker.fileName()).filePath(QStringLiteral("Tarvo.sqlite"));

    EXPECT_DEATH({ PersistenceController controller(path); }, "Unresolved error");
}

} // namespace
