#include "backend/ImageRepository.h"

#include "backend/ImageError.h"
#include "platform/Error.h"

#include <QPointer>

#include <cstdio>

namespace velmor {

namespace {

void writeLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

ImageRepository::ImageRepository(std::shared_ptr<LocalImageManagerProtocol> localManager,
                                 std::shared_ptr<RemoteImageServiceProtocol> remoteService, QObject* parent)
    : QObject(parent), m_localManager(std::move(localManager)), m_remoteService(std::move(remoteService))
{
}

ImageRepository::~ImageRepository() = default;

void ImageRepository::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged(loading);
}

std::optional<QImage> ImageRepository::readCache(const QString& fileName)
{
    if (!m_localManager->imageExists(fileName))
        return std::nullopt;
    if (auto image = m_localManager->loadImage(fileName))
        return image;
    try {
        m_localManager->deleteImage(fileName);
    } catch (const std::exception&) {
        // The next load meets the same file and tries again.
    }
    return std::nullopt;
}

void ImageRepository::storeDownloaded(LocalImageManagerProtocol& local, const QImage& image, const QString& fileName)
{
    try {
        local.saveImage(image, fileName);
    } catch (const std::exception& error) {
        writeLine(QStringLiteral("Failed to store image locally: ") + localizedDescription(error));
    }
}

QCoro::Task<QImage> ImageRepository::loadImage(QString fileName, std::optional<QString> fallbackURL)
{
    setLoading(true);
    bool cacheWasBroken = false;
    if (!fileName.isEmpty() && m_localManager->imageExists(fileName)) {
        if (auto cached = readCache(fileName)) {
            setLoading(false);
            co_return *cached;
        }
        cacheWasBroken = true;
    }
    if (!fallbackURL) {
        setLoading(false);
        if (cacheWasBroken)
            throw ImageError::localImageDataUnreadable();
        throw ImageError::noFallbackURL();
    }

    QPointer<ImageRepository> self(this);
    auto local = m_localManager;
    auto remote = m_remoteService;
    auto download = remote->fetchImage(*fallbackURL);
    setLoading(false);

    QImage image = co_await std::move(download);
    if (!fileName.isEmpty() && self)
        storeDownloaded(*local, image, fileName);
    co_return image;
}

std::optional<QImage> ImageRepository::image(const QString& fileName, const std::optional<QString>& fallbackURL)
{
    writeLine(QStringLiteral("image url: ")
              + (fallbackURL ? RemoteImageService::redactedURLText(*fallbackURL) : QStringLiteral("nil")));

    setLoading(true);
    if (!m_loadedImages.isEmpty()) {
        m_loadedImages.clear();
        emit loadedImagesChanged();
    }

    if (auto cached = readCache(fileName)) {
        setLoading(false);
        return cached;
    }
    if (!fallbackURL) {
        setLoading(false);
        return std::nullopt;
    }

    downloadForImage(QPointer<ImageRepository>(this), m_localManager, m_remoteService, fileName, *fallbackURL);
    setLoading(false);
    return m_loadedImage;
}

QCoro::Task<> ImageRepository::downloadForImage(QPointer<ImageRepository> self, std::shared_ptr<LocalImageManagerProtocol> local,
                                                std::shared_ptr<RemoteImageServiceProtocol> remote, QString fileName,
                                                QString url)
{
    QImage image;
    try {
        image = co_await remote->fetchImage(url);
    } catch (const std::exception&) {
        // A failed download leaves the last image in place.
        co_return;
    }
    if (!self)
        co_return;
    // An empty name denotes no file; there is nothing to store it under.
    if (!fileName.isEmpty())
        storeDownloaded(*local, image, fileName);
    self->m_loadedImage = image;
    emit self->loadedImageChanged();
}

void ImageRepository::saveImage(const QImage& image, const QString& fileName)
{
    m_localManager->saveImage(image, fileName);
}

void ImageRepository::deleteImage(const QString& fileName)
{
    m_localManager->deleteImage(fileName);
}

} // namespace velmor
