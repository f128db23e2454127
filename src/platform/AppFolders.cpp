#include "platform/AppFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace velmor::platform {

namespace {

QStandardPaths::StandardLocation locationOf(AppFolders::Folder folder)
{
    switch (folder) {
    case AppFolders::Folder::applicationData:
        return QStandardPaths::AppDataLocation;
    case AppFolders::Folder::caches:
        return QStandardPaths::CacheLocation;
    case AppFolders::Folder::documents:
        return QStandardPaths::DocumentsLocation;
    case AppFolders::Folder::temporary:
        return QStandardPaths::TempLocation;
    case AppFolders::Folder::config:
        return QStandardPaths::AppConfigLocation;
    }
    return QStandardPaths::TempLocation;
}

} // namespace

QString AppFolders::path(Folder folder)
{
    QString location = QStandardPaths::writableLocation(locationOf(folder));
    if (location.isEmpty()) {
        // No home folder: keep working out of the temporary folder rather than the current one.
        location = QDir(QDir::tempPath()).filePath(QStringLiteral("velmor"));
    }
    return QDir::cleanPath(QDir(location).absolutePath());
}

QString AppFolders::ensuredPath(Folder folder)
{
    const QString location = path(folder);
    if (!QDir().mkpath(location))
        return {};
    return location;
}

} // namespace velmor::platform
