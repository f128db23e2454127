#include "backend/LocalFileCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

struct FileCacheFixture : ::testing::Test {
    QTemporaryDir base;
    LocalFileCache cache{QStringLiteral("voice-audio"), base.path()};

    QString folder() const { return QDir(base.path()).filePath(QStringLiteral("voice-audio")); }
    QString nameOf(const QUrl& url) const
    {
        const QFileInfo info(url.toLocalFile());
        EXPECT_EQ(info.absolutePath(), folder()) << "file outside the cache folder: " << url.toLocalFile().toStdString();
        return info.fileName();
    }
};

} // namespace

TEST_F(FileCacheFixture, CreatesItsFolder)
{
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(cache.directoryURL().toLocalFile(), folder());
}

TEST(LocalFileCache, SanitizedFileNameSplitsOffTheExtension)
{
    using S = LocalFileCache::SanitizedName;
    const struct {
        std::optional<QString> key;
        S expected;
    } cases[] = {
        {std::nullopt, S{}},
        {QString(), S{}},
        {QStringLiteral("  speech.mp3 \n"), S{QStringLiteral("speech"), QStringLiteral("mp3")}},
        {QStringLiteral("a:b?c.MP3"), S{QStringLiteral("abc"), QStringLiteral("MP3")}},
        {QStringLiteral("../../etc/passwd"), S{QStringLiteral("..."), QStringLiteral("etcpasswd")}},
        {QStringLiteral("/\\:?%*|\"<>"), S{QString(), std::nullopt}},
        {QStringLiteral("archive.tar.gz"), S{QStringLiteral("archive.tar"), QStringLiteral("gz")}},
        {QStringLiteral(".hidden"), S{QStringLiteral(".hidden"), std::nullopt}},
        {QStringLiteral("noext"), S{QStringLiteral("noext"), std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalFileCache::sanitizedFileName(c.key), c.expected) << c.key.value_or(QStringLiteral("<none>")).toStdString();
}

TEST_F(FileCacheFixture, FileURLIsStableAndStaysInTheFolder)
{
    EXPECT_EQ(nameOf(cache.fileURL(QStringLiteral("msg:42?.MP3"), QStringLiteral("wav"))), QStringLiteral("msg42.MP3"));
    EXPECT_EQ(cache.fileURL(QStringLiteral("k1"), QStringLiteral("mp3")), cache.fileURL(QStringLiteral("k1"), QStringLiteral("mp3")));
    EXPECT_EQ(nameOf(cache.fileURL(QStringLiteral("k1"), QStringLiteral("mp3"))), QStringLiteral("k1.mp3"));
    EXPECT_EQ(nameOf(cache.fileURL(QStringLiteral(" /:*?  "), QStringLiteral("mp3"))), QStringLiteral("voice.mp3"));
    EXPECT_EQ(nameOf(cache.fileURL(QString(), QStringLiteral("mp3"))), QStringLiteral("voice.mp3"));
    nameOf(cache.fileURL(QStringLiteral("../../escape"), QStringLiteral("mp3")));
    nameOf(cache.fileURL(QStringLiteral(".."), QString()));
    nameOf(cache.fileURL(QStringLiteral("x"), QStringLiteral("../../ext")));

    // Overlong keys still give valid, distinct names.
    const QUrl a = cache.fileURL(QString(400, QLatin1Char('a')) + QLatin1Char('1'), QStringLiteral("mp3"));
    const QUrl b = cache.fileURL(QString(400, QLatin1Char('a')) + QLatin1Char('2'), QStringLiteral("mp3"));
    EXPECT_NE(a, b);
    EXPECT_LE(nameOf(a).toUtf8().size(), 255);
    QFile file(a.toLocalFile());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST_F(FileCacheFixture, UniqueFileURLsNeverRepeat)
{
    const QRegularExpression uuid(QStringLiteral("^voice-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.tmp$"));
    const QUrl first = cache.makeUniqueFileURL(std::nullopt, std::nullopt);
    const QUrl second = cache.makeUniqueFileURL(std::nullopt, std::nullopt);
    EXPECT_TRUE(uuid.match(nameOf(first)).hasMatch()) << nameOf(first).toStdString();
    EXPECT_NE(first, second);

    const QString named = nameOf(cache.makeUniqueFileURL(QStringLiteral("speech.mp3"), QStringLiteral("mp3")));
    EXPECT_TRUE(named.startsWith(QStringLiteral("speech-")) && named.endsWith(QStringLiteral(".mp3"))) << named.toStdString();
    EXPECT_TRUE(nameOf(cache.makeUniqueFileURL(QStringLiteral("clip.wav"), std::nullopt)).endsWith(QStringLiteral(".wav")));
}

TEST_F(FileCacheFixture, FileSizeOfPresentAndMissingFiles)
{
    const QUrl url = cache.fileURL(QStringLiteral("sized"), QStringLiteral("bin"));
    EXPECT_FALSE(LocalFileCache::fileSize(url));
    QFile file(url.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    EXPECT_EQ(LocalFileCache::fileSize(url), 5);
}
