// Streamed downloads into files against a real loopback server.
#include "backend/APIAsyncClient.h"
#include "backend/UserAccountError.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace velmor;
using namespace std::chrono_literals;
using test::LoopbackServer;
using test::runTask;
using test::ScriptedResponse;
using Kind = AuthError::Kind;

namespace {

QByteArray body(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('A' + i % 23);
    return bytes;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Download : public testing::Test {
protected:
    QCoro::Task<FileTransferResult> download(const QString& destination, bool collectsData = false,
                                             qint64 maxCollectedBytes = 8'388'608,
                                             platform::CancellationToken cancel = {})
    {
        return client.downloadFile(QStringLiteral("/audio/1"), QStringLiteral("GET"), std::nullopt, std::nullopt,
                                   destination, QStringLiteral("tok"), collectsData, maxCollectedBytes, 32'768, 0,
                                   std::move(cancel));
    }
    QString path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    LoopbackServer server;
    APIAsyncClient client{server.baseUrl(), nullptr};
};

} // namespace

TEST_F(Download, StreamsTheWholeBodyIntoANewFileInNestedFolders)
{
    const QByteArray all = body(70'000);
    ScriptedResponse answer = ScriptedResponse::text(200, all, "audio/mpeg");
    answer.pieceSize = 5'000; // arrives in many small pieces
    server.enqueue(answer);
    const QString destination = path("voice/cache/1.mp3");

    const auto outcome = runTask(download(destination));

    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->byteCount, 70'000);
    EXPECT_FALSE(outcome.value->data);
    EXPECT_EQ(outcome.value->url, QUrl::fromLocalFile(destination));
    EXPECT_EQ(outcome.value->response.statusCode, 200);
    EXPECT_EQ(outcome.value->response.header("content-type"), "audio/mpeg");
    EXPECT_EQ(fileContent(destination), all);
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer tok");
}

TEST_F(Download, KeepsABoundedCopyInMemory)
{
    const QByteArray large = body(70'000);
    server.enqueue(ScriptedResponse::text(200, large));
    const auto dropped = runTask(download(path("a.bin"), true, 40'000));
    ASSERT_TRUE(dropped.succeeded());
    EXPECT_FALSE(dropped.value->data);
    EXPECT_EQ(fileContent(path("a.bin")), large);

    const QByteArray small = body(20'000);
    server.enqueue(ScriptedResponse::text(200, small));
    const auto kept = runTask(download(path("b.bin"), true, 40'000));
    ASSERT_TRUE(kept.succeeded());
    ASSERT_TRUE(kept.value->data);
    EXPECT_EQ(*kept.value->data, fileContent(path("b.bin")));
}

TEST_F(Download, ReplacesALongerExistingFileCompletely)
{
    const QString destination = path("old.bin");
    {
        QFile old(destination);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100'000, 'z'));
    }
    server.enqueue(ScriptedResponse::text(200, "short"));
    ASSERT_TRUE(runTask(download(destination)).succeeded());
    EXPECT_EQ(fileContent(destination), "short");
}

TEST_F(Download, ErrorStatusReadsOnlyTheFirst64KiBAndWritesNothing)
{
    const QByteArray page = "<html>" + QByteArray(100'000, 'x') + "</html>";
    server.enqueue(ScriptedResponse::text(404, page, "text/html"));
    const auto outcome = runTask(download(path("missing.bin")));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(*outcome.errorAs<AuthError>(), AuthError::notFound(QString::fromUtf8(page.left(65'536))));
    EXPECT_FALSE(QFile::exists(path("missing.bin")));

    // The cut lands inside a two-byte character: the text is not UTF-8, so the reason phrase.
    const QByteArray accented = QByteArray(65'535, 'y') + "\xc3\xa9" + QByteArray(100, 'y');
    server.enqueue(ScriptedResponse::text(404, accented, "text/html"));
    const auto cut = runTask(download(path("missing.bin")));
    EXPECT_EQ(*cut.errorAs<AuthError>(), AuthError::notFound(QStringLiteral("Not Found")));
}

TEST_F(Download, CancelledHalfWayLeavesNoFile)
{
    ScriptedResponse answer = ScriptedResponse::text(200, body(70'000));
    answer.stallAfter = 35'000; // half, then nothing more
    server.enqueue(answer);
    const QString destination = path("half.bin");
    platform::CancellationSource source;

    auto task = download(destination, false, 0, source.token());
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return QFile(destination).size() >= 32'768; }));
    source.cancel();
    const auto outcome = runTask(std::move(task));

    EXPECT_TRUE(outcome.errorAs<CancelledError>());
    EXPECT_FALSE(QFile::exists(destination));
}

TEST_F(Download, StalledBodyTimesOutAndLeavesNoFile)
{
    ScriptedResponse answer = ScriptedResponse::text(200, body(70'000));
    answer.stallAfter = 40'000;
    server.enqueue(answer);
    client.setTimeouts({300ms, 30s});
    const QString destination = path("stalled.bin");

    const auto outcome = runTask(download(destination));
    ASSERT_TRUE(outcome.errorAs<AuthError>());
    EXPECT_EQ(outcome.errorAs<AuthError>()->kind(), Kind::connectionTimeout);
    EXPECT_FALSE(QFile::exists(destination));
}

TEST_F(Download, FailedWriteFailsTheDownloadAndRemovesThePartialFile)
{
    // A file-size limit makes the second chunk's write fail, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 40'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    server.enqueue(ScriptedResponse::text(200, body(70'000)));
    const QString destination = path("full.bin");
    const auto outcome = runTask(download(destination));

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    const auto error = outcome.errorAs<FileTransferError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), FileTransferError::Kind::writeFile);
    EXPECT_FALSE(QFile::exists(destination));
}

TEST_F(Download, UnusableDestinationFailsBeforeAnythingIsWritten)
{
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    server.enqueue(ScriptedResponse::text(200, "data"));
    // A file stands where the folder should be.
    const auto outcome = runTask(download(path("blocker/inner/file.bin")));
    const auto error = outcome.errorAs<FileTransferError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), FileTransferError::Kind::createFolder);
    EXPECT_TRUE(QFile::exists(path("blocker")));
}

TEST(PrepareDownloadDestination, CreatesFoldersAndAnEmptyFileButLeavesAnExistingOne)
{
    QTemporaryDir folder;
    const QString fresh = folder.filePath("a/b/c.bin");
    APIAsyncClient::prepareDownloadDestination(fresh);
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(QFile(fresh).size(), 0);

    {
        QFile existing(fresh);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
    }
    APIAsyncClient::prepareDownloadDestination(fresh);
    EXPECT_EQ(fileContent(fresh), "keep");
}
