#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/ThreadSupplementalDomainError.h"
#include "features/threads/domain/ThreadSupplementalMappingError.h"

namespace velmor {

namespace {

QString described(QLatin1StringView type, QLatin1StringView kind, const QString& detail = {})
{
    QString text = type + u'.' + kind;
    if (!detail.isEmpty())
        text += u'(' + detail + u')';
    return text;
}

} // namespace

ThreadMappingError::ThreadMappingError(Kind kind, QString field, QString value)
    : m_kind(kind)
    , m_field(std::move(field))
    , m_value(std::move(value))
{
}

ThreadMappingError ThreadMappingError::missingField(QString field)
{
    return ThreadMappingError(Kind::missingField, std::move(field), {});
}

ThreadMappingError ThreadMappingError::invalidDate(QString field, QString value)
{
    return ThreadMappingError(Kind::invalidDate, std::move(field), std::move(value));
}

ThreadMappingError ThreadMappingError::invalidMessage(QString field)
{
    return ThreadMappingError(Kind::invalidMessage, std::move(field), {});
}

ThreadMappingError ThreadMappingError::invalidStructuredContent()
{
    return ThreadMappingError(Kind::invalidStructuredContent, {}, {});
}

QString ThreadMappingError::localizedDescription() const
{
    constexpr auto type = QLatin1StringView("ThreadMappingError");
    switch (m_kind) {
    case Kind::missingField:
        return described(type, QLatin1StringView("missingField"), m_field);
    case Kind::invalidDate:
        return described(type, QLatin1StringView("invalidDate"), m_field);
    case Kind::invalidMessage:
        return described(type, QLatin1StringView("invalidMessage"), m_field);
    case Kind::invalidStructuredContent:
        return described(type, QLatin1StringView("invalidStructuredContent"));
    }
    return {};
}

ThreadSupplementalMappingError ThreadSupplementalMappingError::missingField(QString field)
{
    ThreadSupplementalMappingError error(Kind::missingField);
    error.m_field = std::move(field);
    return error;
}

ThreadSupplementalMappingError ThreadSupplementalMappingError::invalidDate(QString field, QString value)
{
    ThreadSupplementalMappingError error(Kind::invalidDate);
    error.m_field = std::move(field);
    error.m_value = std::move(value);
    return error;
}

ThreadSupplementalMappingError ThreadSupplementalMappingError::invalidURL(QString field, QString value)
{
    ThreadSupplementalMappingError error(Kind::invalidURL);
    error.m_field = std::move(field);
    error.m_value = std::move(value);
    return error;
}

ThreadSupplementalMappingError ThreadSupplementalMappingError::responseIdentityMismatch(QString field,
                                                                                       QString expected,
                                                                                       QString actual)
{
    ThreadSupplementalMappingError error(Kind::responseIdentityMismatch);
    error.m_field = std::move(field);
    error.m_expected = std::move(expected);
    error.m_actual = std::move(actual);
    return error;
}

QString ThreadSupplementalMappingError::localizedDescription() const
{
    constexpr auto type = QLatin1StringView("ThreadSupplementalMappingError");
    switch (m_kind) {
    case Kind::missingField:
        return described(type, QLatin1StringView("missingField"), m_field);
    case Kind::invalidDate:
        return described(type, QLatin1StringView("invalidDate"), m_field);
    case Kind::invalidURL:
        return described(type, QLatin1StringView("invalidURL"), m_field);
    case Kind::responseIdentityMismatch:
        return described(type, QLatin1StringView("responseIdentityMismatch"), m_field);
    }
    return {};
}

QString ThreadModuleDomainError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::missingUserID:
        return QStringLiteral("missingUserID");
    case Kind::missingThreadID:
        return QStringLiteral("missingThreadID");
    case Kind::missingProjectID:
        return QStringLiteral("missingProjectID");
    case Kind::invalidProvider:
        return QStringLiteral("invalidProvider");
    case Kind::invalidThreadName:
        return QStringLiteral("invalidThreadName");
    case Kind::invalidPageSize:
        return QStringLiteral("invalidPageSize");
    case Kind::localSnapshotUnavailable:
        return QStringLiteral("localSnapshotUnavailable");
    }
    return {};
}

QString ThreadModuleDomainError::localizedDescription() const
{
    return QStringLiteral("ThreadModuleDomainError.") + kindName(m_kind);
}

ThreadSupplementalDomainError ThreadSupplementalDomainError::invalidUploadFile(qsizetype index, QString reason)
{
    ThreadSupplementalDomainError error(Kind::invalidUploadFile);
    error.m_index = index;
    error.m_reason = std::move(reason);
    return error;
}

ThreadSupplementalDomainError ThreadSupplementalDomainError::responseAccountMismatch(QString expected, QString actual)
{
    ThreadSupplementalDomainError error(Kind::responseAccountMismatch);
    error.m_expected = std::move(expected);
    error.m_actual = std::move(actual);
    return error;
}

ThreadSupplementalDomainError ThreadSupplementalDomainError::responseIdentityMismatch(QString field, QString expected,
                                                                                     QString actual)
{
    ThreadSupplementalDomainError error(Kind::responseIdentityMismatch);
    error.m_field = std::move(field);
    error.m_expected = std::move(expected);
    error.m_actual = std::move(actual);
    return error;
}

QString ThreadSupplementalDomainError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::invalidUploadFile:
        return QStringLiteral("invalidUploadFile");
    case Kind::responseAccountMismatch:
        return QStringLiteral("responseAccountMismatch");
    case Kind::responseIdentityMismatch:
        return QStringLiteral("responseIdentityMismatch");
    case Kind::missingMessageID:
        return QStringLiteral("missingMessageID");
    case Kind::missingUploadFiles:
        return QStringLiteral("missingUploadFiles");
    case Kind::invalidShareExpiration:
        return QStringLiteral("invalidShareExpiration");
    case Kind::incompleteUploadSnapshot:
        return QStringLiteral("incompleteUploadSnapshot");
    }
    return {};
}

QString ThreadSupplementalDomainError::localizedDescription() const
{
    QString text = QStringLiteral("ThreadSupplementalDomainError.") + kindName(m_kind);
    if (m_kind == Kind::invalidUploadFile)
        text += u'(' + QString::number(m_index) + QStringLiteral(", ") + m_reason + u')';
    else if (m_kind == Kind::responseIdentityMismatch)
        text += u'(' + m_field + u')';
    return text;
}

} // namespace velmor
