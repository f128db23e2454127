#pragma once

// Reads a response body of the service as T. Any failure to read it is reported on standard
// output ("Decoding error: " and the error's description, which names the key path and the
// expected type but never a value) and becomes AuthError::unknown() for the caller.

#include "backend/AuthError.h"
#include "backend/JSONDecoding.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmor {

// "Decoding error: <description>", the line written for a failed read.
QString decodingErrorLogLine(const std::exception& error);

// Writes the line for `error` to standard output and throws AuthError::unknown().
[[noreturn]] void reportDecodingFailure(const std::exception& error);

// T is anything JsonReader<T> can read: a type with `static T fromJson(const QJsonObject&)` or
// `fromJson(const QJsonValue&)`, a list of such, a scalar. The body may hold any top-level kind.
template<class T>
T decodeAPIResponse(const QByteArray& body)
{
    try {
        return decodeJson<T>(body);
    } catch (const std::exception& error) {
        reportDecodingFailure(error);
    }
}

} // namespace velmor
