#pragma once

// Identifiers inside request paths. An ID is outside input: encoded as one path segment it can
// never add a level, end the path early or start a query or fragment.

#include <QString>
#include <QStringView>

namespace velmor {

// `text` as one percent-encoded path segment: its UTF-8 bytes, every byte other than an ASCII
// letter, digit, "-", ".", "_" or "~" written as "%" and two upper-case hex digits. A segment of
// only "." or ".." has its dots encoded too ("%2E", "%2E%2E").
QString encodePathSegment(QStringView text);

// Whether `text` survives as its own segment on the way through APIAsyncClient. QUrl decodes
// "%2E" back to a dot and then drops "." and ".." segments, and an empty segment merges two
// levels, so "", "." and ".." would each send the request to another path.
bool isSendablePathSegment(QStringView text);

// encodePathSegment for a segment that must reach the service as sent; throws
// AuthError::badRequest for one that isSendablePathSegment refuses, so nothing is sent.
QString requestPathSegment(QStringView text);

} // namespace velmor
