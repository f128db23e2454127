#include "backend/ImageError.h"
#include "backend/RemoteImageService.h"

#include "ImageTestData.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QHash>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::LoopbackServer;
using velmor::test::ScriptedResponse;

namespace {

// Answers by path; anything else is a 404 error page.
void serve(LoopbackServer& server, QHash<QString, ScriptedResponse> routes)
{
    server.setHandler([routes](const velmor::test::RecordedRequest& request) {
        return routes.value(request.path(), ScriptedResponse::text(404, "<html><body>Not Found</body></html>", "text/html"));
    });
}

ScriptedResponse imageAnswer(const QByteArray& bytes, const QByteArray& type = "image/png")
{
    return ScriptedResponse::text(200, bytes, type);
}

ImageError fetchFailure(RemoteImageService& service, const QString& url)
{
    auto outcome = velmor::test::runTask(service.fetchImage(url));
    if (auto error = outcome.errorAs<ImageError>())
        return *error;
    ADD_FAILURE() << "fetch of " << url.toStdString() << " did not fail with an ImageError";
    return ImageError(QString(), -1, QString());
}

QImage fetched(RemoteImageService& service, const QString& url)
{
    auto outcome = velmor::test::runTask(service.fetchImage(url));
    EXPECT_TRUE(outcome.succeeded()) << url.toStdString();
    return outcome.value.value_or(QImage());
}

} // namespace

TEST(RemoteImageService, DownloadsAndDecodesAnImage)
{
    LoopbackServer server;
    serve(server, {{QStringLiteral("/a.png"), imageAnswer(velmor::test::encodeImage(velmor::test::makeTestImage(12, 9)))}});
    RemoteImageService service;

    const QImage image = fetched(service, server.url(QStringLiteral("/a.png?X-Sig=secret")).toString());
    EXPECT_EQ(image.size(), QSize(12, 9));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, QByteArray("/a.png?X-Sig=secret"));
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
    LoopbackServer server;
    serve(server, {
        {QStringLiteral("/page"), ScriptedResponse::text(200, "<html><body>Sign in</body></html>", "text/html")},
        {QStringLiteral("/empty"), imageAnswer(QByteArray())},
        {QStringLiteral("/svg"), imageAnswer("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>",
                                             "image/svg+xml")},
        // Small on the wire, far beyond the decoded-size limit.
        {QStringLiteral("/wide"), imageAnswer(velmor::test::encodeImage(velmor::test::makeTestImage(20000, 1)))},
    });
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
    LoopbackServer server;
    const QByteArray png = velmor::test::encodeImage(velmor::test::makeTestImage(64, 64));
    ScriptedResponse announced = imageAnswer(png);
    announced.withHeader("Content-Length", "50000000");
    announced.stallAfter = png.size();
    // Without a length the cap applies to what arrives.
    ScriptedResponse unannounced = imageAnswer(QByteArray(64 * 1024, 'x'));
    unannounced.chunked = true;
    unannounced.pieceSize = 4096;
    unannounced.pieceDelayMs = 5;
    serve(server, {{QStringLiteral("/big"), imageAnswer(QByteArray(4096, 'x'))},
                   {QStringLiteral("/announced"), announced},
                   {QStringLiteral("/unannounced"), unannounced}});
    RemoteImageService::Options options;
    options.maxBytes = 1024;
    RemoteImageService service(nullptr, options);

    for (const char* path : {"/big", "/announced", "/unannounced"}) {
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
