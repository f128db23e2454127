#include "backend/ImageError.h"
#include "backend/ImageSourceFileName.h"
#include "backend/LocalImageManager.h"

#include "ImageTestData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::makeTestImage;

namespace {

struct CacheFixture : ::testing::Test {
    QTemporaryDir root;
    QString cacheDir() const { return root.filePath(QStringLiteral("docs/images")); }
    LocalImageManager manager{cacheDir()};
};

} // namespace

TEST_F(CacheFixture, SavedImageIsJpegUnderTheNameAndLoadsBack)
{
    manager.saveImage(makeTestImage(10, 7), QStringLiteral("abc.png"));

    const QString path = QDir(cacheDir()).filePath(QStringLiteral("abc.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8\xFF")) << "JPEG data regardless of the name's extension";
    EXPECT_TRUE(manager.imageExists(QStringLiteral("abc.png")));
    const auto loaded = manager.loadImage(QStringLiteral("abc.png"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSize(10, 7));
}

TEST_F(CacheFixture, NamesThatCouldLeaveTheFolderAreRefused)
{
    // A victim file beside the cache folder that a traversing name would reach.
    QDir().mkpath(cacheDir());
    const QString victim = root.filePath(QStringLiteral("docs/victim.jpg"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(velmor::test::encodeImage(makeTestImage(), "JPEG"));
    }

    const QString names[] = {QStringLiteral("../victim.jpg"), QStringLiteral(".."), QStringLiteral("."),
                             QStringLiteral("sub/name.jpg"), QStringLiteral("..\\victim.jpg"),
                             QStringLiteral("/etc/passwd"), QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                             QString(300, QLatin1Char('x'))};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(manager.imageExists(name));
        EXPECT_FALSE(manager.loadImage(name));
        try {
            manager.saveImage(makeTestImage(), name);
            ADD_FAILURE() << "save accepted an unsafe name";
        } catch (const ImageError& error) {
            EXPECT_EQ(error.domain(), QStringLiteral("LocalImageManager"));
        }
        EXPECT_THROW(manager.deleteImage(name), ImageError);
    }
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QDir(cacheDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(CacheFixture, CachedFileDoesNotCarryTheSourceFileName)
{
    QImage image = makeTestImage();
    setSourceFileName(image, QStringLiteral("private-holiday-photo.png"));
    manager.saveImage(image, QStringLiteral("named"));
    QFile file(QDir(cacheDir()).filePath(QStringLiteral("named")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("private-holiday-photo"));
    EXPECT_EQ(sourceFileName(image), QStringLiteral("private-holiday-photo.png")) << "the caller's image is untouched";
}

TEST_F(CacheFixture, UnencodableImageFailsAndKeepsTheEarlierFile)
{
    manager.saveImage(makeTestImage(4, 4), QStringLiteral("kept"));
    try {
        manager.saveImage(QImage(), QStringLiteral("kept"));
        FAIL() << "a null image was encoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("LocalImageManager"));
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Failed to encode NSImage"));
    }
    const auto loaded = manager.loadImage(QStringLiteral("kept"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSize(4, 4));
}

TEST_F(CacheFixture, DeleteRemovesAndIgnoresMissingNames)
{
    EXPECT_NO_THROW(manager.deleteImage(QStringLiteral("never-there")));
    manager.saveImage(makeTestImage(), QStringLiteral("gone"));
    manager.deleteImage(QStringLiteral("gone"));
    EXPECT_FALSE(manager.imageExists(QStringLiteral("gone")));
}

TEST_F(CacheFixture, FileThatIsNoImageLoadsAsNothing)
{
    QDir().mkpath(cacheDir());
    QFile file(QDir(cacheDir()).filePath(QStringLiteral("junk")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>no image</html>");
    file.close();
    EXPECT_TRUE(manager.imageExists(QStringLiteral("junk")));
    EXPECT_FALSE(manager.loadImage(QStringLiteral("junk")));
}

TEST(ImageSourceFileName, ReadsOnlyAnAttachedName)
{
    QImage image = makeTestImage();
    EXPECT_FALSE(sourceFileName(image));
    image.setText(QStringLiteral("other"), QStringLiteral("x"));
    EXPECT_FALSE(sourceFileName(image));
    setSourceFileName(image, QStringLiteral("holiday.png"));
    EXPECT_EQ(sourceFileName(image), QStringLiteral("holiday.png"));
}
