#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

// A folder of cached files whose names are derived from keys. Keys may come from outside, so a
// key never chooses a folder: separators and the other characters that file systems reserve are
// removed, and every name carries an extension. The cache never removes its own files.
class LocalFileCache {
public:
    struct SanitizedName {
        QString name;
        std::optional<QString> extension;
        bool operator==(const SanitizedName&) const = default;
    };

    // The folder `folderName` inside `baseFolder` (the user's caches folder when absent, the
    // temporary folder when there is none), created when missing; a failure is ignored.
    explicit LocalFileCache(const QString& folderName, std::optional<QString> baseFolder = std::nullopt);

    // The cache of synthesised speech audio: "voice-audio" in the caches folder, made on first use.
    static LocalFileCache& shared();

    const QUrl& directoryURL() const { return m_directoryURL; }

    // The key's file: the same key always gives the same file. The key's own extension wins over
    // `defaultExtension`; a key without a usable name is "voice".
    QUrl fileURL(const QString& key, const QString& defaultExtension) const;
    // A new file name (name, "-", an upper-case UUID) with `extension`, else the key's, else "tmp".
    QUrl makeUniqueFileURL(const std::optional<QString>& key, const std::optional<QString>& extension) const;
    // The size in bytes; nothing when the item cannot be read.
    static std::optional<qint64> fileSize(const QUrl& fileURL);

    // Trimmed, without / \ : ? % * | " < >, split into a base name and the extension after the
    // last dot (a leading dot starts no extension).
    static SanitizedName sanitizedFileName(const std::optional<QString>& key);

private:
    QUrl fileInDirectory(const QString& name, const QString& extension) const;

    QUrl m_directoryURL;
};

} // namespace velmor
