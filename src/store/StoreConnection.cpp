#include "store/StoreConnection.h"

#include "store/SqlStatement.h"
#include "store/StoreError.h"

#include <QSqlError>

namespace velmor {

QSqlDatabase StoreConnection::open(const QString& connectionName, const QString& storePath)
{
    if (QSqlDatabase::contains(connectionName))
        throw StoreError(QStringLiteral("The store connection is already open"),
                         {{QStringLiteral("connection"), connectionName}});
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(storePath);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMilliseconds));
    if (!database.open()) {
        const QSqlError error = database.lastError();
        throw StoreError::fromSqlError(QStringLiteral("Could not open the store"), error,
                                       {{QStringLiteral("path"), storePath}});
    }
    // Per connection, not per file: without it no cascade and no reference check happens.
    SqlStatement::run(database, "PRAGMA foreign_keys = ON");
    // With WAL, NORMAL keeps the file consistent on a crash; at worst the newest commits of a
    // cache are lost on power failure.
    SqlStatement::run(database, "PRAGMA synchronous = NORMAL");
    return database;
}

void StoreConnection::close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace velmor
