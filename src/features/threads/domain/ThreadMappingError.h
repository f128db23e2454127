#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// A service thread record (summary, details, message, content part) that does not map to its
// domain record, or a cached message row that cannot be read back. Names the offending field by
// its wire path. Carries no display text of its own: the description names the case and field.
class ThreadMappingError : public Error {
public:
    enum class Kind {
        missingField,             // field: a required identifier is absent or blank
        invalidDate,              // field, value: a timestamp does not parse, or a message has none
        invalidMessage,           // field: a message's sender is not one of the three
        invalidStructuredContent, // a content part of unknown kind carries no payload
    };

    static ThreadMappingError missingField(QString field);
    static ThreadMappingError invalidDate(QString field, QString value);
    static ThreadMappingError invalidMessage(QString field);
    static ThreadMappingError invalidStructuredContent();

    Kind kind() const { return m_kind; }
    const QString& field() const { return m_field; }
    const QString& value() const { return m_value; }

    // "ThreadMappingError.invalidDate(created_at)"; the offending value stays out of it.
    QString localizedDescription() const override;

    bool operator==(const ThreadMappingError& other) const
    {
        return m_kind == other.m_kind && m_field == other.m_field && m_value == other.m_value;
    }

private:
    ThreadMappingError(Kind kind, QString field, QString value);

    Kind m_kind;
    QString m_field;
    QString m_value;
};

} // namespace velmor
