#include "backend/LocalImageManager.h"

#include "backend/ImageDecoder.h"
#include "backend/ImageError.h"
#include "backend/ImageSourceFileName.h"
#include "platform/AppFolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace velmor {

LocalImageManager::LocalImageManager() : LocalImageManager(defaultDirectory()) {}

LocalImageManager::LocalImageManager(QString directoryPath) : m_directory(std::move(directoryPath)) {}

QString LocalImageManager::defaultDirectory()
{
    QString documents = platform::AppFolders::documents();
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("images"));
}

QString LocalImageManager::imagesDirectory() const
{
    QDir().mkpath(m_directory);
    return m_directory;
}

bool LocalImageManager::isSafeFileName(const QString& fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        return false;
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        return false;
    // Longer names fail on every common file system; refuse them plainly rather than midway.
    return fileName.toUtf8().size() <= 255;
}

std::optional<QString> LocalImageManager::filePath(const QString& fileName) const
{
    if (!isSafeFileName(fileName))
        return std::nullopt;
    return QDir(m_directory).filePath(fileName);
}

void LocalImageManager::saveImage(const QImage& image, const QString& fileName)
{
    const auto path = filePath(fileName);
    if (!path)
        throw ImageError::invalidFileName();
    if (image.isNull())
        throw ImageError::encodingFailed();

    // The attached source file name is the user's local name and stays out of the cached file.
    QImage plain = image;
    if (!plain.text(sourceFileNameKey()).isEmpty())
        plain.setText(sourceFileNameKey(), QString());

    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        if (!writer.write(plain))
            throw ImageError::encodingFailed();
    }
    if (jpeg.isEmpty())
        throw ImageError::encodingFailed();

    imagesDirectory();
    // Written beside the target and renamed over it, so a reader never sees half a file and a
    // failed write leaves the earlier file as it was.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        throw ImageError::fileSystem(int(file.error()), file.errorString());
    if (file.write(jpeg) != jpeg.size()) {
        const auto error = ImageError::fileSystem(int(file.error()), file.errorString());
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw ImageError::fileSystem(int(file.error()), file.errorString());
}

std::optional<QImage> LocalImageManager::loadImage(const QString& fileName)
{
    const auto path = filePath(fileName);
    if (!path)
        return std::nullopt;
    return ImageDecoder::decodeFile(*path);
}

bool LocalImageManager::imageExists(const QString& fileName)
{
    const auto path = filePath(fileName);
    return path && QFileInfo(*path).isFile();
}

void LocalImageManager::deleteImage(const QString& fileName)
{
    const auto path = filePath(fileName);
    if (!path)
        throw ImageError::invalidFileName();
    QFile file(*path);
    if (!QFileInfo(*path).exists() && !QFileInfo(*path).isSymLink())
        return;
    if (!file.remove())
        throw ImageError::fileSystem(int(file.error()), file.errorString());
}

} // namespace velmor
