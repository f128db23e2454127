#include "backend/MultipartFormData.h"

#include <QUuid>

namespace velmor {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// Keeps a header value on its own line and, with `quoted`, inside its quotation marks.
QByteArray escaped(const QString& text, bool quoted)
{
    QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '"' && quoted)
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

QByteArray escapedParameter(const QString& text)
{
    return escaped(text, true);
}

} // namespace

MultipartFormData::MultipartFormData()
    : m_boundary(makeBoundary())
{
}

MultipartFormData::MultipartFormData(QString boundary)
    : m_boundary(std::move(boundary))
{
}

QString MultipartFormData::makeBoundary()
{
    return QStringLiteral("Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void MultipartFormData::appendField(const QString& name, const QString& value)
{
    QByteArray part;
    part += "--" + m_boundary.toUtf8() + crlf;
    part += "Content-Disposition: form-data; name=\"" + escapedParameter(name) + "\"" + crlf;
    part += crlf;
    part += value.toUtf8() + crlf;
    m_fields.append(part);
}

void MultipartFormData::appendFile(const QString& name, const QString& fileName, const QString& mimeType,
                                   const QByteArray& data)
{
    QByteArray part;
    part += "--" + m_boundary.toUtf8() + crlf;
    part += "Content-Disposition: form-data; name=\"" + escapedParameter(name) + "\"; filename=\""
        + escapedParameter(fileName) + "\"" + crlf;
    part += "Content-Type: " + escaped(mimeType, false) + crlf;
    part += crlf;
    part += data;
    part += crlf;
    m_fields.append(part);
}

QByteArray MultipartFormData::build() const
{
    QByteArray body;
    qsizetype size = m_boundary.size() + 6;
    for (const auto& field : m_fields)
        size += field.size();
    body.reserve(size);
    for (const auto& field : m_fields)
        body += field;
    body += "--" + m_boundary.toUtf8() + "--" + crlf;
    return body;
}

QString MultipartFormData::contentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + m_boundary;
}

} // namespace velmor
