#include "backend/ImageError.h"
#include "backend/RemoteImageService.h"

#include "ImageTestData.h"
#include "TaskResult.h"
#include "TestHttpServer.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::TestHttpServer;

namespace {

ImageError fetchFailure(RemoteImageService& service, const QString& url)
{
    return velmor::test::waitForFailure<ImageError>(service.fetchImage(url));
}

} // namespace

TEST(RemoteImageService, DownloadsAndDecodesAnImage)
{
    TestHttpServer server;
    server.route(QStringLiteral("/a.png"), {200, "image/png", velmor::test::encodeImage(velmor::test::makeTestImage(12, 9)), {}});
    RemoteImageService service;

    const QImage image = velmor::test::waitForValue(service.fetchImage(server.url(QStringLiteral("/a.png?X-Sig=secret")).toString()));
    EXPECT_EQ(image.size(), QSize(12, 9));
}

TEST(RemoteImageService, RefusesTextsThatAreNoHttpURL)
{
    RemoteImageService service;
    const QString texts[] = {QStringLiteral("not a url"), QString(), QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("qrc:/icons/x.png"), QStringLiteral("ftp://example.com/a.png"),
                             QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("/relative/path.png"),
                             QStringLiteral("http://")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const ImageError error = fetchFailure(service, text);
        EXPECT_EQ(error.domain(), QStringLiteral("RemoteImageService"));
        EXPECT_EQ(error.code(), 0);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Invalid URL"));
    }
}

TEST(RemoteImageService, AnswersThatAreNoUsableImageFailToDecode)
{
    TestHttpServer server;
    server.route(QStringLiteral("/page"), {200, "text/html", "<html><body>Sign in</body></html>", {}});
    server.route(QStringLiteral("/empty"), {200, "image/png", QByteArray(), {}});
    server.route(QStringLiteral("/svg"), {200, "image/svg+xml",
                                          "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>", {}});
    // Small on the wire, far beyond the decoded-size limit.
    server.route(QStringLiteral("/wide"), {200, "image/png", velmor::test::encodeImage(velmor::test::makeTestImage(20000, 1)), {}});
    RemoteImageService service;

    for (const char* path : {"/page", "/missing", "/empty", "/svg", "/wide"}) {
        SCOPED_TRACE(path);
        const ImageError error = fetchFailure(service, server.url(QString::fromLatin1(path)).toString());
        EXPECT_EQ(error.domain(), QStringLiteral("RemoteImageService"));
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Failed to decode image data"));
    }
}

TEST(RemoteImageService, StopsDownloadsBeyondTheByteCap)
{
    TestHttpServer server;
    const QByteArray png = velmor::test::encodeImage(velmor::test::makeTestImage(64, 64));
    server.route(QStringLiteral("/big"), {200, "image/png", QByteArray(4096, 'x'), {}});
    server.route(QStringLiteral("/announced"), {200, "image/png", png, qint64(50'000'000)});
    RemoteImageService::Options options;
    options.maxBytes = 1024;
    RemoteImageService service(nullptr, options);

    for (const char* path : {"/big", "/announced"}) {
        SCOPED_TRACE(path);
        const ImageError error = fetchFailure(service, server.url(QString::fromLatin1(path)).toString());
        EXPECT_EQ(error.domain(), QStringLiteral("RemoteImageService"));
        EXPECT_EQ(error.code(), 2);
    }
}

TEST(RemoteImageService, TransportFailureKeepsTheQueryOutOfItsText)
{
    // A port that nobody listens on: take one, then close it.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    RemoteImageService service;
    const QString url = QStringLiteral("http://127.0.0.1:%1/img.png?X-Amz-Signature=topsecret").arg(port);
    const ImageError error = fetchFailure(service, url);
    EXPECT_EQ(error.domain(), QStringLiteral("Network"));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_FALSE(error.localizedDescription().contains(QStringLiteral("topsecret")));
}

TEST(RemoteImageService, RedactedURLTextDropsCredentials)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://bucket.example.com/a/b.png?X-Amz-Signature=abc&X-Amz-Credential=def", "https://bucket.example.com/a/b.png"},
        {"https://user:pw@host.example/p.jpg#frag", "https://host.example/p.jpg"},
        {"https://host.example/plain.png", "https://host.example/plain.png"},
        {"not a url?token=abc", "not a url"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteImageService::redactedURLText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
