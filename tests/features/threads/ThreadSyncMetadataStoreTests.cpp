// The per-user sync bookkeeping file: its exact form, its rules, and what happens to a file that
// does not read.
#include "features/threads/data/ThreadSyncMetadataStore.h"

#include "support/TaskOutcome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::runTask;

namespace {

// Hand-checkable against the file's epoch, 2001-01-01T00:00:00Z.
QDateTime sinceReference(qint64 milliseconds)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(milliseconds);
}

QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

void run(QCoro::Task<void> task)
{
    auto outcome = runTask(finished(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

ThreadSyncMetadata get(QCoro::Task<ThreadSyncMetadata> task)
{
    auto outcome = runTask(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return *outcome.value;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QJsonObject fileObject(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// The files moved aside next to the user's file.
QStringList movedAside(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files);
}

class ThreadSyncMetadataStoreTest : public ::testing::Test {
protected:
    QTemporaryDir base;
};

TEST_F(ThreadSyncMetadataStoreTest, TheFileHoldsExactKeysAndDatesSince2001AndIsReadBackByANewStore)
{
    const QString path = base.filePath(QStringLiteral("u%2D1/thread-sync-metadata.json"));
    {
        ThreadSyncMetadataStore store(base.path());
        EXPECT_EQ(store.filePath(QStringLiteral("u-1")), path);

        run(store.recordRemoteUpdatedAt("u-1", "t1", sinceReference(3'600'250)));
        run(store.recordRemoteUpdatedAt("u-1", "t1", sinceReference(1'000))); // earlier: ignored
        run(store.markSnapshotComplete("u-1", "t1", std::nullopt));
        run(store.setMessagePending("u-1", "t1", "m1", true));
        run(store.setMessagePending("u-1", "t1", "m2", true));
        run(store.clearPendingMessage("u-1", "t1", "m2"));
        run(store.recordRemoteUpdatedAt("u-1", "t2", std::nullopt)); // an empty entry
    }

    const QJsonObject file = fileObject(path);
    ASSERT_EQ(file.keys(), QStringList({"t1", "t2"}));
    const QJsonObject t1 = file.value("t1").toObject();
    EXPECT_EQ(t1.keys(), QStringList({"hasCompleteSnapshot", "hasPendingLocalChanges", "lastSyncedAt", "pendingMessageIDs",
                                      "remoteUpdatedAt", "snapshotRemoteUpdatedAt", "threadID"}));
    EXPECT_EQ(t1.value("threadID"), "t1");
    EXPECT_EQ(t1.value("remoteUpdatedAt").toDouble(), 3600.25);
    EXPECT_EQ(t1.value("snapshotRemoteUpdatedAt").toDouble(), 3600.25);
    EXPECT_EQ(t1.value("hasCompleteSnapshot"), true);
    EXPECT_EQ(t1.value("hasPendingLocalChanges"), true);
    EXPECT_EQ(t1.value("pendingMessageIDs").toArray(), QJsonArray({"m1"}));
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch() - 978'307'200);
    EXPECT_NEAR(t1.value("lastSyncedAt").toDouble(), now, 60.0);
    // Absent dates are left out; the flags and the set are always there.
    EXPECT_EQ(file.value("t2").toObject(),
              QJsonObject({{"threadID", "t2"}, {"hasCompleteSnapshot", false}, {"hasPendingLocalChanges", false},
                           {"pendingMessageIDs", QJsonArray()}}));

    ThreadSyncMetadataStore reopened(base.path());
    const ThreadSyncMetadata read = get(reopened.metadata("u-1", "t1"));
    EXPECT_EQ(read.remoteUpdatedAt, sinceReference(3'600'250));
    EXPECT_EQ(read.snapshotRemoteUpdatedAt, sinceReference(3'600'250));
    EXPECT_TRUE(read.hasCompleteSnapshot);
    EXPECT_TRUE(read.hasPendingLocalChanges);
    EXPECT_EQ(read.pendingMessageIDs, QSet<QString>({"m1"}));
    EXPECT_TRUE(read.isSnapshotCurrent());
    EXPECT_EQ(get(reopened.metadata("u-1", "t2")), ThreadSyncMetadata::empty(ConversationThreadID("t2")));
}

TEST_F(ThreadSyncMetadataStoreTest, AHandWrittenFileReadsWithTheSameEpochAndIgnoresUnknownKeys)
{
    ThreadSyncMetadataStore store(base.path());
    writeAll(store.filePath("u1"), R"({"t9": {"threadID": "t9", "remoteUpdatedAt": 0, "snapshotRemoteUpdatedAt": 86401.5,
        "hasCompleteSnapshot": true, "hasPendingLocalChanges": false, "pendingMessageIDs": [], "future": 1}})");

    const ThreadSyncMetadata read = get(store.metadata("u1", "t9"));
    EXPECT_EQ(read.remoteUpdatedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(read.snapshotRemoteUpdatedAt, QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), QTimeZone::utc()));
    EXPECT_FALSE(read.lastSyncedAt);
    EXPECT_TRUE(read.hasCompleteSnapshot);
}

TEST_F(ThreadSyncMetadataStoreTest, SnapshotMarksFollowTheGivenTimeOrTheStoredOne)
{
    ThreadSyncMetadataStore store(base.path());
    const QDateTime ten = sinceReference(36'000'000);
    const QDateTime nine = sinceReference(32'400'000);

    run(store.recordRemoteUpdatedAt("u1", "later-given", ten));
    run(store.markSnapshotComplete("u1", "later-given", nine)); // earlier, yet it replaces
    ThreadSyncMetadata read = get(store.metadata("u1", "later-given"));
    EXPECT_EQ(read.remoteUpdatedAt, nine);
    EXPECT_EQ(read.snapshotRemoteUpdatedAt, nine);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    run(store.markSnapshotComplete("u1", "never-dated", std::nullopt));
    read = get(store.metadata("u1", "never-dated"));
    EXPECT_FALSE(read.remoteUpdatedAt);
    EXPECT_FALSE(read.snapshotRemoteUpdatedAt);
    EXPECT_TRUE(read.hasCompleteSnapshot);
    ASSERT_TRUE(read.lastSyncedAt);
    EXPECT_GE(*read.lastSyncedAt, before.addMSecs(-1));
    EXPECT_FALSE(read.isSnapshotCurrent());

    // Clearing an ID that was never pending sets the flag from the set as it is.
    run(store.clearPendingMessage("u1", "never-dated", "ghost"));
    EXPECT_FALSE(get(store.metadata("u1", "never-dated")).hasPendingLocalChanges);
}

TEST_F(ThreadSyncMetadataStoreTest, ReadingCreatesNoFileRemovingAlwaysWritesAndUnloadingRereads)
{
    ThreadSyncMetadataStore store(base.path());
    EXPECT_EQ(get(store.metadata("u1", "t1")), ThreadSyncMetadata::empty(ConversationThreadID("t1")));
    EXPECT_FALSE(QFileInfo::exists(store.filePath("u1")));

    run(store.removeMetadata("u1", "t1"));
    EXPECT_EQ(fileObject(store.filePath("u1")), QJsonObject());
    EXPECT_EQ(readAll(store.filePath("u1")).trimmed(), QByteArray("{}"));

    run(store.setMessagePending("u1", "t1", "m1", true));
    run(store.setMessagePending("u2", "t1", "m9", true));
    run(store.removeMetadata("u1", "t1"));
    EXPECT_EQ(fileObject(store.filePath("u1")), QJsonObject());
    EXPECT_TRUE(get(store.metadata("u2", "t1")).hasPendingLocalChanges); // another user, another file

    // The cache is the truth until the user is unloaded; then the file is read again.
    writeAll(store.filePath("u1"), R"({"t1": {"threadID": "t1", "hasCompleteSnapshot": true,
        "hasPendingLocalChanges": false, "pendingMessageIDs": []}})");
    EXPECT_FALSE(get(store.metadata("u1", "t1")).hasCompleteSnapshot);
    run(store.unloadUser("u1"));
    EXPECT_TRUE(get(store.metadata("u1", "t1")).hasCompleteSnapshot);
}

TEST_F(ThreadSyncMetadataStoreTest, AFileThatDoesNotReadIsMovedAsideAndTheUserStartsOver)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no pendingMessageIDs", R"({"t1": {"threadID": "t1", "hasCompleteSnapshot": true, "hasPendingLocalChanges": false}})"},
        {"no JSON", "{\"t1\": {"},
        {"not an object", "[]"},
        {"a date as text", R"({"t1": {"threadID": "t1", "remoteUpdatedAt": "2025-03-01T10:00:00Z",
            "hasCompleteSnapshot": true, "hasPendingLocalChanges": false, "pendingMessageIDs": []}})"},
        {"a flag as number", R"({"t1": {"threadID": "t1", "hasCompleteSnapshot": 1, "hasPendingLocalChanges": false,
            "pendingMessageIDs": []}})"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        QTemporaryDir folder;
        ThreadSyncMetadataStore store(folder.path());
        const QString path = store.filePath("u1");
        writeAll(path, each.bytes);

        EXPECT_EQ(get(store.metadata("u1", "t1")), ThreadSyncMetadata::empty(ConversationThreadID("t1")));
        const QStringList aside = movedAside(path);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readAll(QFileInfo(path).dir().filePath(aside.at(0))), each.bytes);
        EXPECT_FALSE(QFileInfo::exists(path));

        run(store.setMessagePending("u1", "t1", "m1", true));
        EXPECT_EQ(get(ThreadSyncMetadataStore(folder.path()).metadata("u1", "t1")).pendingMessageIDs,
                  QSet<QString>({"m1"}));
    }
}

TEST_F(ThreadSyncMetadataStoreTest, AFailedWriteIsReportedAndTheChangeIsKeptForTheNextWrite)
{
    // A plain file where the user's folder should be.
    ThreadSyncMetadataStore store(base.path());
    const QString folder = QFileInfo(store.filePath("u1")).absolutePath();
    writeAll(folder, "in the way");

    auto outcome = runTask(finished(store.setMessagePending("u1", "t1", "m1", true)));
    EXPECT_TRUE(outcome.errorAs<ThreadSyncMetadataFileError>());
    EXPECT_EQ(get(store.metadata("u1", "t1")).pendingMessageIDs, QSet<QString>({"m1"}));

    QFile::remove(folder);
    run(store.setMessagePending("u1", "t1", "m2", true));
    EXPECT_EQ(get(ThreadSyncMetadataStore(base.path()).metadata("u1", "t1")).pendingMessageIDs,
              QSet<QString>({"m1", "m2"}));
}

TEST(ThreadSyncMetadataFolderTest, UserFoldersKeepOnlyLettersAndDigits)
{
    const struct {
        QString userID;
        QString folder;
    } cases[] = {
        {"u-1", "u%2D1"},
        {"65f0c1a2", "65f0c1a2"},
        {"a.b_c@d", "a%2Eb%5Fc%40d"},
        {"..", "%2E%2E"},
        {"x/../y", "x%2F%2E%2E%2Fy"},
        {"Zoë 7", "Zoë%207"},
        {"", "unknown"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ThreadSyncMetadataStore::userFolderName(each.userID), each.folder) << qPrintable(each.userID);
    EXPECT_TRUE(ThreadSyncMetadataStore::defaultBaseDirectory().endsWith(QStringLiteral("/Velmor/ThreadModule")));
}

} // namespace
