#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace velmor {

// The four file operations of the local image cache.
class LocalImageManagerProtocol {
public:
    virtual ~LocalImageManagerProtocol() = default;
    // Throws ImageError.
    virtual void saveImage(const QImage& image, const QString& fileName) = 0;
    virtual std::optional<QImage> loadImage(const QString& fileName) = 0;
    virtual bool imageExists(const QString& fileName) = 0;
    // Throws ImageError; a name that has no file is no failure.
    virtual void deleteImage(const QString& fileName) = 0;
};

// The local image cache: one JPEG file per name in the folder "images" of the user's documents
// folder. File names come from callers that may take them from the service, so a name is used
// only when it is one plain path component; any other name finds nothing and stores nothing.
class LocalImageManager : public LocalImageManagerProtocol {
public:
    // The cache folder in the user's documents folder.
    LocalImageManager();
    // A cache in another folder (tests, or a runtime that keeps its own).
    explicit LocalImageManager(QString directoryPath);

    // The cache folder, created (with its parents) when missing; a failure to create it is ignored.
    QString imagesDirectory() const;
    // The path of a name's file, or nothing when the name could leave the cache folder.
    std::optional<QString> filePath(const QString& fileName) const;

    void saveImage(const QImage& image, const QString& fileName) override;
    std::optional<QImage> loadImage(const QString& fileName) override;
    bool imageExists(const QString& fileName) override;
    void deleteImage(const QString& fileName) override;

    // One plain, non-empty path component: no separator, no "." or "..", no NUL, not overlong.
    static bool isSafeFileName(const QString& fileName);
    static QString defaultDirectory();

private:
    QString m_directory;
};

} // namespace velmor
