#pragma once

#include <QSqlDatabase>
#include <QString>

namespace velmor {

// Opening and closing one named connection to the store file, with the settings every
// connection needs (foreign keys on, a busy time-out so that two writers wait for each other).
// Both run on the thread that uses the connection.
class StoreConnection {
public:
    // Throws `StoreError` when the connection cannot be opened or set up.
    static QSqlDatabase open(const QString& connectionName, const QString& storePath);
    // Closes and forgets the connection; nothing happens when it does not exist.
    static void close(const QString& connectionName);

    // How long a connection waits for another one's write lock before failing.
    static constexpr int busyTimeoutMilliseconds = 5000;
};

} // namespace velmor
