#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// A supplementary service record (task, message user state, share link, favourites page) that
// does not map to its domain record, or names another thread than the one asked for. Carries no
// display text of its own: the description names the case and field.
class ThreadSupplementalMappingError : public Error {
public:
    enum class Kind {
        missingField,             // field
        invalidDate,              // field, value
        invalidURL,               // field, value: not an http or https address with a host
        responseIdentityMismatch, // field, expected, actual
    };

    static ThreadSupplementalMappingError missingField(QString field);
    static ThreadSupplementalMappingError invalidDate(QString field, QString value);
    static ThreadSupplementalMappingError invalidURL(QString field, QString value);
    static ThreadSupplementalMappingError responseIdentityMismatch(QString field, QString expected, QString actual);

    Kind kind() const { return m_kind; }
    const QString& field() const { return m_field; }
    const QString& value() const { return m_value; } // invalidDate, invalidURL
    const QString& expected() const { return m_expected; }
    const QString& actual() const { return m_actual; }

    // "ThreadSupplementalMappingError.invalidURL(share_url)"; values stay out of it.
    QString localizedDescription() const override;

    bool operator==(const ThreadSupplementalMappingError& other) const
    {
        return m_kind == other.m_kind && m_field == other.m_field && m_value == other.m_value
            && m_expected == other.m_expected && m_actual == other.m_actual;
    }

private:
    explicit ThreadSupplementalMappingError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_field;
    QString m_value;
    QString m_expected;
    QString m_actual;
};

} // namespace velmor
