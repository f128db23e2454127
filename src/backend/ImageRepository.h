#pragma once

#include "backend/LocalImageManager.h"
#include "backend/RemoteImageService.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

class ImageRepositoryProtocol {
public:
    virtual ~ImageRepositoryProtocol() = default;
    virtual QCoro::Task<QImage> loadImage(QString fileName, std::optional<QString> fallbackURL) = 0;
    virtual void saveImage(const QImage& image, const QString& fileName) = 0;
    virtual void deleteImage(const QString& fileName) = 0;
};

// Images by local file name: the cache first, the download as fallback, storing what was
// downloaded. Lives on the GUI thread; downloads resume there, so its state needs no lock.
// A download keeps the collaborators alive but not the repository: a repository that is gone
// when a download ends stores nothing.
class ImageRepository : public QObject, public ImageRepositoryProtocol {
    Q_OBJECT
public:
    ImageRepository(std::shared_ptr<LocalImageManagerProtocol> localManager,
                    std::shared_ptr<RemoteImageServiceProtocol> remoteService, QObject* parent = nullptr);
    ~ImageRepository() override;

    const QHash<QString, QImage>& loadedImages() const { return m_loadedImages; }
    bool isLoading() const { return m_isLoading; }
    // The image of the last download that image() started, if any has finished.
    const std::optional<QImage>& loadedImage() const { return m_loadedImage; }

    // The cached image, or the fallback URL's image (stored under the file name when it has one).
    // Throws ImageError, or the download's failure. A cached file that holds no image is removed
    // and the fallback is tried; without a fallback that ends in "Failed to load local image data.".
    QCoro::Task<QImage> loadImage(QString fileName, std::optional<QString> fallbackURL) override;

    // The cached image at once, or else the last downloaded image (or nothing) while a download
    // of the fallback URL runs; its result lands in loadedImage().
    std::optional<QImage> image(const QString& fileName, const std::optional<QString>& fallbackURL);

    void saveImage(const QImage& image, const QString& fileName) override;
    void deleteImage(const QString& fileName) override;

signals:
    void loadedImagesChanged();
    void isLoadingChanged(bool isLoading);
    void loadedImageChanged();

private:
    void setLoading(bool loading);
    // The cached image; a cache file that cannot be decoded is removed so the next load refetches.
    std::optional<QImage> readCache(const QString& fileName);
    static QCoro::Task<> downloadForImage(QPointer<ImageRepository> self, std::shared_ptr<LocalImageManagerProtocol> local,
                                          std::shared_ptr<RemoteImageServiceProtocol> remote, QString fileName, QString url);
    static void storeDownloaded(LocalImageManagerProtocol& local, const QImage& image, const QString& fileName);

    QHash<QString, QImage> m_loadedImages;
    bool m_isLoading = false;
    std::shared_ptr<LocalImageManagerProtocol> m_localManager;
    std::shared_ptr<RemoteImageServiceProtocol> m_remoteService;
    std::optional<QImage> m_loadedImage;
};

} // namespace velmor
