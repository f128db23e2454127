#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// A failure of image loading or of the local image cache: a domain, a code within it and the
// text shown to the user.
class ImageError : public Error {
public:
    ImageError(QString domain, int code, QString description)
        : m_domain(std::move(domain)), m_code(code), m_description(std::move(description)) {}

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    QString localizedDescription() const override { return m_description; }

    // The failures of the cache and the downloader.
    static ImageError localImageDataUnreadable() { return {QStringLiteral("ImageRepository"), 1, QStringLiteral("Failed to load local image data.")}; }
    static ImageError noFallbackURL() { return {QStringLiteral("ImageRepository"), 2, QStringLiteral("No fallback URL.")}; }
    static ImageError invalidURL() { return {QStringLiteral("RemoteImageService"), 0, QStringLiteral("Invalid URL")}; }
    static ImageError undecodableData() { return {QStringLiteral("RemoteImageService"), 1, QStringLiteral("Failed to decode image data")}; }
    static ImageError downloadTooLarge() { return {QStringLiteral("RemoteImageService"), 2, QStringLiteral("Image data is too large")}; }
    static ImageError encodingFailed() { return {QStringLiteral("LocalImageManager"), 1, QStringLiteral("Failed to encode NSImage")}; }
    static ImageError invalidFileName() { return {QStringLiteral("LocalImageManager"), 2, QStringLiteral("Invalid image file name")}; }
    // A failure of the file system, described by the system's own text.
    static ImageError fileSystem(int code, QString description) { return {QStringLiteral("FileSystem"), code, std::move(description)}; }
    // A failure of the transfer itself (no answer, refused, timed out).
    static ImageError transport(int code, QString description) { return {QStringLiteral("Network"), code, std::move(description)}; }

private:
    QString m_domain;
    int m_code;
    QString m_description;
};

} // namespace velmor
