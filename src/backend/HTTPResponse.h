#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velmor {

// The status line and header fields of an HTTP answer (the body travels separately).
struct HTTPResponse {
    int statusCode = 0;
    QUrl url; // the URL that answered (after any redirect)
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of the first header field with this name, compared case-insensitively.
    QByteArray header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(QByteArrayView name) const
    {
        for (const auto& entry : headers)
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// The standard reason phrase of an HTTP status code; a code without one gets the phrase of its class.
QString httpReasonPhrase(int statusCode);

} // namespace velmor
