#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// The thread module's errors of uploads, sharing and answer checks. No display text beyond the
// values it carries.
class ThreadSupplementalDomainError : public Error {
public:
    enum class Kind {
        invalidUploadFile,        // index (from 0), reason
        responseAccountMismatch,  // expected, actual (trimmed): an answer names another user
        responseIdentityMismatch, // field, expected, actual: an answer names another record
        missingMessageID,         // a message ID is blank once trimmed
        missingUploadFiles,       // an upload with no files
        invalidShareExpiration,   // a share-link lifetime of 0 or less
        incompleteUploadSnapshot, // an upload's answer carries no message list
    };

    // The reasons of `invalidUploadFile`, fixed English sentences.
    static inline const QString missingFileNameReason = QStringLiteral("Missing file name.");
    static inline const QString invalidMIMETypeReason = QStringLiteral("Invalid MIME type.");
    static inline const QString emptyFileDataReason = QStringLiteral("File data is empty.");
    static inline const QString imageMIMETypeRequiredReason =
        QStringLiteral("Image upload requires an image MIME type.");

    static ThreadSupplementalDomainError invalidUploadFile(qsizetype index, QString reason);
    static ThreadSupplementalDomainError responseAccountMismatch(QString expected, QString actual);
    static ThreadSupplementalDomainError responseIdentityMismatch(QString field, QString expected, QString actual);
    static ThreadSupplementalDomainError missingMessageID() { return ThreadSupplementalDomainError(Kind::missingMessageID); }
    static ThreadSupplementalDomainError missingUploadFiles()
    {
        return ThreadSupplementalDomainError(Kind::missingUploadFiles);
    }
    static ThreadSupplementalDomainError invalidShareExpiration()
    {
        return ThreadSupplementalDomainError(Kind::invalidShareExpiration);
    }
    static ThreadSupplementalDomainError incompleteUploadSnapshot()
    {
        return ThreadSupplementalDomainError(Kind::incompleteUploadSnapshot);
    }

    Kind kind() const { return m_kind; }
    qsizetype index() const { return m_index; }
    const QString& reason() const { return m_reason; }
    const QString& field() const { return m_field; }
    const QString& expected() const { return m_expected; }
    const QString& actual() const { return m_actual; }
    static QString kindName(Kind kind);

    // "ThreadSupplementalDomainError.invalidUploadFile(1, Invalid MIME type.)"; identifiers of
    // mismatches stay out of it.
    QString localizedDescription() const override;

    bool operator==(const ThreadSupplementalDomainError& other) const
    {
        return m_kind == other.m_kind && m_index == other.m_index && m_reason == other.m_reason
            && m_field == other.m_field && m_expected == other.m_expected && m_actual == other.m_actual;
    }

private:
    explicit ThreadSupplementalDomainError(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    qsizetype m_index = -1;
    QString m_reason;
    QString m_field;
    QString m_expected;
    QString m_actual;
};

} // namespace velmor
