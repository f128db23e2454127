#include "store/StoreError.h"

#include <QStringList>

namespace velmor {

StoreError::StoreError(QString description, QVariantMap userInfo)
    : m_description(std::move(description))
    , m_userInfo(std::move(userInfo))
{
}

StoreError StoreError::fromSqlError(const QString& context, const QSqlError& error, QVariantMap userInfo)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (!error.nativeErrorCode().isEmpty())
        userInfo.insert(QStringLiteral("code"), error.nativeErrorCode());
    return StoreError(text.isEmpty() ? context : context + QStringLiteral(": ") + text, std::move(userInfo));
}

int StoreError::sqliteCode() const
{
    bool ok = false;
    const int code = m_userInfo.value(QStringLiteral("code")).toString().toInt(&ok);
    // Extended result codes carry the primary code in their low byte.
    return ok ? (code & 0xff) : 0;
}

bool StoreError::isBusy() const
{
    constexpr int sqliteBusy = 5;
    constexpr int sqliteLocked = 6;
    const int code = sqliteCode();
    return code == sqliteBusy || code == sqliteLocked;
}

QString StoreError::userInfoDescription() const
{
    QStringList parts;
    for (auto it = m_userInfo.cbegin(); it != m_userInfo.cend(); ++it)
        parts << it.key() + QStringLiteral(" = ") + it.value().toString();
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace velmor
