#pragma once

#include <QString>

namespace velmor::platform {

// The folders the program keeps its files in (application data, caches, documents, temporary
// files, configuration), resolved through QStandardPaths so that each desktop's conventions
// hold. Under QStandardPaths' test mode they point into the test folders.
class AppFolders {
public:
    enum class Folder {
        applicationData, // our own data: the local store, small JSON files
        caches,          // anything that may be rebuilt (speech audio, downloaded images)
        documents,       // the user's documents folder (not ours: never emptied)
        temporary,       // scratch files: recordings, exports in progress
        config,          // preferences
    };

    // The absolute path; it may not exist yet.
    static QString path(Folder folder);
    // The absolute path, created when missing; empty when it cannot be created.
    static QString ensuredPath(Folder folder);

    static QString applicationData() { return path(Folder::applicationData); }
    static QString caches() { return path(Folder::caches); }
    static QString documents() { return path(Folder::documents); }
    static QString temporary() { return path(Folder::temporary); }
    static QString config() { return path(Folder::config); }
};

} // namespace velmor::platform
