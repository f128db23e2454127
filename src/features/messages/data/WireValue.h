#pragma once

// Member reads for the tolerant wire records: a member that is missing, null or of another JSON
// kind gives nothing, and reading goes on. Text is only ever read from a JSON string and a
// Boolean only from true or false.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmor::wire {

inline std::optional<QString> text(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

inline std::optional<QString> text(const QJsonObject& object, QLatin1StringView key)
{
    return text(object.value(key));
}

inline std::optional<bool> boolean(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A strict record under `key`: nothing when it is missing or null, and nothing when it fails
// its own rules (the failure is absorbed by the member that holds it).
template<class T>
std::optional<T> strictRecord(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    try {
        return T::fromJson(value.toObject());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace velmor::wire
