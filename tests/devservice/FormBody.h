#pragma once

// Multipart form bodies for the tests of the stand-in service's upload paths.
#include <QByteArray>
#include <QList>
#include <optional>

namespace velmor::test {

struct FormPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray data;
};

inline const QByteArray formBoundary = "Boundary-6F1C2B7E-4D3A-4A1B-9C2D-0E1F2A3B4C5D";

// A form laid out the way the client lays out its upload forms.
inline QByteArray formBody(const QByteArray& boundary, const QList<FormPart>& parts)
{
    QByteArray body;
    for (const FormPart& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
        if (part.fileName)
            body += "; filename=\"" + *part.fileName + "\"";
        body += "\r\n";
        if (!part.contentType.isEmpty())
            body += "Content-Type: " + part.contentType + "\r\n";
        body += "\r\n" + part.data + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

} // namespace velmor::test
