#pragma once

#include "support/TaskOutcome.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreChangeSet.h"
#include "store/StoreCoding.h"

#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace velmor::storetest {

inline QString storePath(const QTemporaryDir& folder)
{
    return QDir(folder.path()).filePath(QStringLiteral("Tarvo.sqlite"));
}

inline QDateTime at(int minute, int millisecond = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(9, minute, 30, millisecond), QTimeZone::utc());
}

// Rows for the tests, written the way a store would: bound values, recorded changes.
inline StoreObjectID insertThread(QSqlDatabase& database, StoreChangeSet& changes, const QString& userID,
                                  const QString& threadID, std::optional<QDateTime> updatedAt = std::nullopt,
                                  bool visible = true)
{
    SqlStatement insert(database, "INSERT INTO ThreadEntity (userID, threadID, isVisible, updatedAt) "
                                  "VALUES (:userID, :threadID, :isVisible, :updatedAt)");
    insert.bind(":userID", userID)
        .bind(":threadID", threadID)
        .bind(":isVisible", StoreCoding::fromBool(visible))
        .bind(":updatedAt", StoreCoding::fromDate(updatedAt))
        .exec();
    const StoreObjectID objectID = insert.lastInsertID();
    changes.recordInsert(StoreEntity::ThreadEntity, objectID);
    return objectID;
}

inline StoreObjectID insertMessage(QSqlDatabase& database, StoreChangeSet& changes,
                                   std::optional<StoreObjectID> thread, const QString& messageID,
                                   const QDateTime& createdAt)
{
    SqlStatement insert(database, "INSERT INTO MessageEntity (toThread, messageID, createdAt) "
                                  "VALUES (:toThread, :messageID, :createdAt)");
    insert.bind(":toThread", thread ? QVariant::fromValue(*thread) : QVariant())
        .bind(":messageID", messageID)
        .bind(":createdAt", StoreCoding::fromDate(createdAt))
        .exec();
    const StoreObjectID objectID = insert.lastInsertID();
    changes.recordInsert(StoreEntity::MessageEntity, objectID);
    return objectID;
}

using velmor::test::failureOf;

// A scalar read on the view connection.
inline QVariant scalar(const QSqlDatabase& database, SqlText sql)
{
    SqlStatement statement(database, sql);
    statement.exec();
    return statement.next() ? statement.value(0) : QVariant();
}

} // namespace velmor::storetest
