#pragma once

#include "store/SqlText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace velmor {

// One prepared statement on one connection. Values only ever reach SQLite as bound parameters
// (named ":placeholders"); the statement text is a literal (`SqlText`). Failures throw
// `StoreError` with the statement text in its details, never the values.
//
// Prepare once and run many times in a loop: bind, `exec`, read, repeat. Use it on the
// connection's own thread only, and let it go out of scope before the connection closes.
class SqlStatement {
public:
    SqlStatement(const QSqlDatabase& database, SqlText sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    SqlStatement& bind(const QString& placeholder, const QVariant& value);
    SqlStatement& exec();

    // Moves to the next result row; false after the last.
    bool next();
    // The current row's value of a result column, by name; a missing column throws.
    QVariant value(const QString& column) const;
    QVariant value(int index) const;

    int rowsAffected() const;
    // The object ID of the row an INSERT just made.
    qint64 lastInsertID() const;

    // Ends the reading of results early (frees the read snapshot); `exec` may run again later.
    void finish();

    QSqlQuery& query() { return m_query; }

    // Prepares, binds and runs a statement that returns no rows.
    static int run(const QSqlDatabase& database, SqlText sql,
                   std::initializer_list<std::pair<QString, QVariant>> bindings = {});

private:
    QString m_sql;
    QSqlQuery m_query;
};

} // namespace velmor
