#pragma once

#include "platform/Error.h"

#include <QSqlError>
#include <QString>
#include <QVariantMap>

namespace velmor {

// A failure of the local store: opening, migrating, preparing or running a statement, or
// decoding a stored value. `userInfo` carries the details for logs (SQLite's code, the store
// path, the statement text); it never holds a bound value.
class StoreError : public Error {
public:
    explicit StoreError(QString description, QVariantMap userInfo = {});

    // A failed statement or connection: the description is `context` followed by the driver's text.
    static StoreError fromSqlError(const QString& context, const QSqlError& error,
                                   QVariantMap userInfo = {});

    QString localizedDescription() const override { return m_description; }
    const QVariantMap& userInfo() const { return m_userInfo; }
    // SQLite's primary result code when the failure came from SQLite, else 0.
    int sqliteCode() const;
    // Another connection holds the lock: the file is fine, it is only in use.
    bool isBusy() const;

    // The user-info dictionary as one line ("{code = 26; path = /x/Tarvo.sqlite}").
    QString userInfoDescription() const;

private:
    QString m_description;
    QVariantMap m_userInfo;
};

} // namespace velmor
