#include "store/SqlStatement.h"

#include "store/StoreError.h"

#include <QSqlError>
#include <QSqlRecord>

namespace velmor {

namespace {

QVariantMap statementInfo(const QSqlDatabase& database, const QString& sql)
{
    return {{QStringLiteral("connection"), database.connectionName()}, {QStringLiteral("statement"), sql}};
}

} // namespace

SqlStatement::SqlStatement(const QSqlDatabase& database, SqlText sql)
    : m_sql(sql.toString())
    , m_query(database)
{
    m_query.setForwardOnly(true);
    if (!database.isOpen())
        throw StoreError(QStringLiteral("The store connection is not open"), statementInfo(database, m_sql));
    if (!m_query.prepare(m_sql))
        throw StoreError::fromSqlError(QStringLiteral("Could not prepare a store statement"), m_query.lastError(),
                                       statementInfo(database, m_sql));
}

SqlStatement::~SqlStatement()
{
    m_query.finish();
}

SqlStatement& SqlStatement::bind(const QString& placeholder, const QVariant& value)
{
    m_query.bindValue(placeholder, value);
    return *this;
}

SqlStatement& SqlStatement::exec()
{
    if (!m_query.exec()) {
        QVariantMap info {{QStringLiteral("statement"), m_sql}};
        throw StoreError::fromSqlError(QStringLiteral("A store statement failed"), m_query.lastError(), info);
    }
    return *this;
}

bool SqlStatement::next()
{
    if (m_query.next())
        return true;
    // Reading past the end and a failed step look alike; only the error tells them apart.
    if (m_query.lastError().isValid())
        throw StoreError::fromSqlError(QStringLiteral("Reading store rows failed"), m_query.lastError(),
                                       {{QStringLiteral("statement"), m_sql}});
    return false;
}

QVariant SqlStatement::value(const QString& column) const
{
    const int index = m_query.record().indexOf(column);
    if (index < 0)
        throw StoreError(QStringLiteral("The store statement has no column named ") + column,
                         {{QStringLiteral("statement"), m_sql}});
    return m_query.value(index);
}

QVariant SqlStatement::value(int index) const
{
    return m_query.value(index);
}

int SqlStatement::rowsAffected() const
{
    return m_query.numRowsAffected();
}

qint64 SqlStatement::lastInsertID() const
{
    return m_query.lastInsertId().toLongLong();
}

void SqlStatement::finish()
{
    m_query.finish();
}

int SqlStatement::run(const QSqlDatabase& database, SqlText sql,
                      std::initializer_list<std::pair<QString, QVariant>> bindings)
{
    SqlStatement statement(database, sql);
    for (const auto& [placeholder, value] : bindings)
        statement.bind(placeholder, value);
    statement.exec();
    return statement.rowsAffected();
}

} // namespace velmor
