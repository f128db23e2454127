#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmor::devservice {

// One part of a multipart/form-data body.
struct MultipartPart {
    QString name;
    std::optional<QString> fileName; // present for a file part (it may be empty)
    QByteArray contentType; // as sent; empty when the part has none
    QByteArray data;
};

// A strict reader of multipart/form-data (RFC 7578 over RFC 2046). It reads only what the forms of
// the clients hold: parts with a Content-Disposition of "form-data" and a name, an optional file
// name and content type. Anything else that is not well-formed refuses the whole body.
class MultipartForm {
public:
    static constexpr int maxParts = 64;
    static constexpr int maxHeaderBytes = 8 * 1024; // the header block of one part

    // The boundary named by a Content-Type header value, or nothing (with the reason) when the value
    // is not multipart/form-data or its boundary is missing or not a valid boundary.
    static std::optional<QByteArray> boundary(const QByteArray& contentType, QString* problem);

    // Reads the body; on failure returns nothing and gives the reason.
    static std::optional<std::vector<MultipartPart>> parse(const QByteArray& body, const QByteArray& boundary,
                                                           QString* problem);
};

} // namespace velmor::devservice
