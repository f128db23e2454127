#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmor {

// Builder of a multipart/form-data body. Names and file names are escaped so that no value can
// close the quoted parameter or start a new header line: '"' becomes %22, CR %0D and LF %0A (the
// escaping browsers use); the MIME type gets the same treatment for CR and LF. Values and file
// bytes go in unaltered.
class MultipartFormData {
public:
    // A fresh "Boundary-" + upper-case UUID boundary.
    MultipartFormData();
    explicit MultipartFormData(QString boundary);

    static QString makeBoundary();

    const QString& boundary() const { return m_boundary; }
    const QList<QByteArray>& fields() const { return m_fields; }

    void appendField(const QString& name, const QString& value);
    void appendFile(const QString& name, const QString& fileName, const QString& mimeType, const QByteArray& data);
    // The whole body; the builder is unchanged and can be built again.
    QByteArray build() const;

    // The Content-Type header value that goes with this body.
    QString contentType() const;

private:
    QString m_boundary;
    QList<QByteArray> m_fields;
};

} // namespace velmor
