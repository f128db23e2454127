#include "backend/ImageError.h"
#include "backend/ImageRepository.h"

#include "ImageTestData.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::encodeImage;
using velmor::test::makeTestImage;
using velmor::test::LoopbackServer;
using velmor::test::ScriptedResponse;

namespace {

struct RepositoryFixture : ::testing::Test {
    QTemporaryDir root;
    LoopbackServer server;
    std::shared_ptr<LocalImageManager> local = std::make_shared<LocalImageManager>(root.filePath(QStringLiteral("images")));
    std::shared_ptr<RemoteImageService> remote = std::make_shared<RemoteImageService>();
    std::unique_ptr<ImageRepository> repository = std::make_unique<ImageRepository>(local, remote);

    void SetUp() override
    {
        server.setHandler([](const velmor::test::RecordedRequest& request) {
            if (request.path() == QLatin1String("/remote.png"))
                return ScriptedResponse::text(200, encodeImage(makeTestImage(20, 10)), "image/png");
            if (request.path() == QLatin1String("/other.png"))
                return ScriptedResponse::text(200, encodeImage(makeTestImage(30, 15)), "image/png");
            return ScriptedResponse::text(404, "<html><body>Not Found</body></html>", "text/html");
        });
    }
    QImage loaded(const QString& name, std::optional<QString> url)
    {
        auto outcome = velmor::test::runTask(repository->loadImage(name, std::move(url)));
        EXPECT_TRUE(outcome.succeeded());
        return outcome.value.value_or(QImage());
    }
    QString remoteURL(const QString& path = QStringLiteral("/remote.png")) const { return server.url(path).toString(); }
    void writeCacheFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(QDir(local->imagesDirectory()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ImageError loadFailure(const QString& name, std::optional<QString> url)
    {
        auto outcome = velmor::test::runTask(repository->loadImage(name, std::move(url)));
        if (auto error = outcome.errorAs<ImageError>())
            return *error;
        ADD_FAILURE() << "the load did not fail with an ImageError";
        return ImageError(QString(), -1, QString());
    }
};

} // namespace

TEST_F(RepositoryFixture, CachedImageIsServedWithoutDownload)
{
    local->saveImage(makeTestImage(5, 5), QStringLiteral("cached"));
    QSignalSpy loading(repository.get(), &ImageRepository::isLoadingChanged);

    const QImage image = loaded(QStringLiteral("cached"), remoteURL());
    EXPECT_EQ(image.size(), QSize(5, 5));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(repository->isLoading());
}

TEST_F(RepositoryFixture, DownloadedImageIsStoredUnderItsName)
{
    const QImage image = loaded(QStringLiteral("fresh"), remoteURL());
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_TRUE(local->imageExists(QStringLiteral("fresh")));

    // The second load comes from the cache.
    loaded(QStringLiteral("fresh"), remoteURL());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(RepositoryFixture, EmptyNameSkipsTheCacheAndStoresNothing)
{
    const QImage image = loaded(QString(), remoteURL());
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_TRUE(QDir(local->imagesDirectory()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(RepositoryFixture, FailuresWithoutUsableCacheOrFallback)
{
    const ImageError noFallback = loadFailure(QStringLiteral("absent"), std::nullopt);
    EXPECT_EQ(noFallback.domain(), QStringLiteral("ImageRepository"));
    EXPECT_EQ(noFallback.code(), 2);
    EXPECT_EQ(noFallback.localizedDescription(), QStringLiteral("No fallback URL."));

    const ImageError invalid = loadFailure(QStringLiteral("absent"), QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(invalid.localizedDescription(), QStringLiteral("Invalid URL"));

    const ImageError html = loadFailure(QStringLiteral("absent"), remoteURL(QStringLiteral("/error-page")));
    EXPECT_EQ(html.localizedDescription(), QStringLiteral("Failed to decode image data"));
    EXPECT_FALSE(local->imageExists(QStringLiteral("absent")));
}

TEST_F(RepositoryFixture, BrokenCacheFileIsRemovedAndRefetched)
{
    writeCacheFile(QStringLiteral("broken"), "<html>not an image</html>");
    const QImage image = loaded(QStringLiteral("broken"), remoteURL());
    EXPECT_EQ(image.size(), QSize(20, 10));
    const auto stored = local->loadImage(QStringLiteral("broken"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), QSize(20, 10));

    // Without a fallback the broken file is still removed, and the load reports the bad cache.
    writeCacheFile(QStringLiteral("broken2"), "garbage");
    const ImageError error = loadFailure(QStringLiteral("broken2"), std::nullopt);
    EXPECT_EQ(error.code(), 1);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Failed to load local image data."));
    EXPECT_FALSE(local->imageExists(QStringLiteral("broken2")));
}

TEST_F(RepositoryFixture, RepositoryGoneBeforeTheDownloadEndsStoresNothing)
{
    auto task = repository->loadImage(QStringLiteral("late"), remoteURL());
    repository.reset();
    auto outcome = velmor::test::runTask(std::move(task));
    ASSERT_TRUE(outcome.succeeded());
    const QImage image = *outcome.value;
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_FALSE(local->imageExists(QStringLiteral("late")));
}

TEST_F(RepositoryFixture, ImageReturnsTheLastDownloadWhileANewOneRuns)
{
    EXPECT_FALSE(repository->image(QStringLiteral("first"), remoteURL()));

    QSignalSpy landed(repository.get(), &ImageRepository::loadedImageChanged);
    ASSERT_TRUE(landed.wait(5000));
    ASSERT_TRUE(repository->loadedImage());
    EXPECT_TRUE(local->imageExists(QStringLiteral("first")));

    // A new name: the earlier download's image comes back at once, the new one lands later.
    const auto meanwhile = repository->image(QStringLiteral("second"), remoteURL(QStringLiteral("/other.png")));
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->size(), QSize(20, 10));
    ASSERT_TRUE(landed.wait(5000));
    EXPECT_EQ(repository->loadedImage()->size(), QSize(30, 15));

    // A cached name comes back directly; no fallback and no cache gives nothing.
    EXPECT_EQ(repository->image(QStringLiteral("second"), std::nullopt)->size(), QSize(30, 15));
    EXPECT_FALSE(repository->image(QStringLiteral("nothing"), std::nullopt));
    EXPECT_TRUE(repository->loadedImages().isEmpty());
}

TEST_F(RepositoryFixture, ImageLogsTheURLWithoutItsQuery)
{
    ::testing::internal::CaptureStdout();
    repository->image(QStringLiteral("x"), remoteURL(QStringLiteral("/remote.png?X-Amz-Signature=topsecret")));
    repository->image(QStringLiteral("y"), std::nullopt);
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("image url: " + remoteURL().toStdString() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("image url: nil\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("topsecret"), std::string::npos) << out;
}
