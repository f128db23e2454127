#include "backend/PathSegment.h"

#include "backend/AuthError.h"

#include <QUrl>

namespace velmor {

namespace {

bool isDotSegment(QStringView text)
{
    return text == u"." || text == u"..";
}

} // namespace

QString encodePathSegment(QStringView text)
{
    if (isDotSegment(text))
        return QStringLiteral("%2E").repeated(text.size());
    // toPercentEncoding keeps exactly the unreserved set and writes upper-case hex digits.
    return QString::fromLatin1(QUrl::toPercentEncoding(text.toString()));
}

bool isSendablePathSegment(QStringView text)
{
    return !text.isEmpty() && !isDotSegment(text);
}

QString requestPathSegment(QStringView text)
{
    if (!isSendablePathSegment(text))
        throw AuthError::badRequest(QStringLiteral("Invalid identifier in request path."));
    return encodePathSegment(text);
}

} // namespace velmor
