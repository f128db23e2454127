#pragma once

// Strict reading and tidy writing of the service's JSON.
//
// Every wire type reads itself through JsonDecoder: a member of the wrong JSON type is an error,
// never silently coerced (no "1" for 1, no 1 for true, no 2.5 for an integer). A failure is a
// DecodingError naming the key path and the expected type, and never the value or the body,
// because bodies carry tokens and user content.
//
// The path is built while the exception unwinds: each level that descends (a key, an array
// index) catches, adds its own segment in front and rethrows. Success costs nothing extra, which
// matters because stream frames are decoded through here.

#include "platform/Error.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmor {

class DecodingError : public Error {
public:
    enum class Kind {
        keyNotFound,   // a required key is missing
        valueNotFound, // a required value is null
        typeMismatch,  // the value is of another JSON type, or out of the type's range
        dataCorrupted, // the text is no JSON, or a value breaks a rule of its type
    };

    static DecodingError keyNotFound(QAnyStringView key);
    static DecodingError valueNotFound(QLatin1StringView expectedType);
    static DecodingError typeMismatch(QLatin1StringView expectedType);
    // `reason` must not quote the offending value.
    static DecodingError dataCorrupted(QString reason);

    Kind kind() const { return m_kind; }
    // The expected type (valueNotFound, typeMismatch) or the reason (dataCorrupted).
    const QString& detail() const { return m_detail; }
    // "user.profile.name", "items[3].sort_order"; empty for the top level.
    QString path() const;

    // Called by each enclosing level while the error travels outwards.
    void prependKey(QAnyStringView key);
    void prependIndex(qsizetype index);
    // A key of a free-form map: shown as "*", since such keys are data, not our vocabulary.
    void prependMapEntry();

    // "keyNotFound: user.id", "typeMismatch: expected String at items[3].sort_order",
    // "valueNotFound: expected Int at count", "dataCorrupted: <reason> at <path>".
    QString localizedDescription() const override;

private:
    DecodingError(Kind kind, QString detail);

    struct Segment {
        QString key;          // empty with an index
        qsizetype index = -1; // >= 0 for an array element
    };

    Kind m_kind;
    QString m_detail;
    std::vector<Segment> m_reversedPath; // innermost first: prepending is a push_back
};

// Parses JSON text of any top-level kind (object, array, string, number, true, false, null).
// Throws DecodingError::dataCorrupted naming the parser's complaint and offset only.
QJsonValue parseJsonText(QByteArrayView text);

namespace json_detail {

template<class T> struct IsOptional : std::false_type {};
template<class T> struct IsOptional<std::optional<T>> : std::true_type {};

template<class T> struct IsList : std::false_type {};
template<class T> struct IsList<QList<T>> : std::true_type {};
template<class T, class A> struct IsList<std::vector<T, A>> : std::true_type {};

template<class T> struct IsStringMap : std::false_type {};
template<class T, class C, class A> struct IsStringMap<std::map<QString, T, C, A>> : std::true_type {};

template<class T>
concept ReadsJsonValue = requires(const QJsonValue& v) {
    { T::fromJson(v) } -> std::convertible_to<T>;
};
template<class T>
concept ReadsJsonObject = requires(const QJsonObject& o) {
    { T::fromJson(o) } -> std::convertible_to<T>;
};
template<class T>
concept WritesJson = requires(const T& t) { QJsonValue(t.toJson()); };

template<class T>
consteval QLatin1StringView integerTypeName()
{
    if constexpr (std::is_signed_v<T>) {
        if constexpr (sizeof(T) == 1) return QLatin1StringView("Int8");
        else if constexpr (sizeof(T) == 2) return QLatin1StringView("Int16");
        else if constexpr (sizeof(T) == 4) return QLatin1StringView("Int32");
        else return QLatin1StringView("Int");
    } else {
        if constexpr (sizeof(T) == 1) return QLatin1StringView("UInt8");
        else if constexpr (sizeof(T) == 2) return QLatin1StringView("UInt16");
        else if constexpr (sizeof(T) == 4) return QLatin1StringView("UInt32");
        else return QLatin1StringView("UInt");
    }
}

// The JSON number as a whole number, when it is one within 64 signed bits.
std::optional<qint64> wholeNumber(const QJsonValue& v);

[[noreturn]] void throwMismatch(const QJsonValue& v, QLatin1StringView expectedType);

template<class T>
T readInteger(const QJsonValue& v)
{
    constexpr QLatin1StringView name = integerTypeName<T>();
    if (!v.isDouble())
        throwMismatch(v, name);
    if (const auto whole = wholeNumber(v)) {
        if constexpr (std::is_signed_v<T>) {
            if (*whole >= std::numeric_limits<T>::min() && *whole <= std::numeric_limits<T>::max())
                return static_cast<T>(*whole);
        } else {
            if (*whole >= 0 && static_cast<quint64>(*whole) <= std::numeric_limits<T>::max())
                return static_cast<T>(*whole);
        }
        throw DecodingError::typeMismatch(name);
    }
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
        // Above the signed range only a double can carry it.
        const double d = v.toDouble();
        if (d >= 0x1p63 && d < 0x1p64 && d == static_cast<double>(static_cast<quint64>(d)))
            return static_cast<T>(d);
    }
    throw DecodingError::typeMismatch(name);
}

} // namespace json_detail

// How a value of type T is read from one JSON value. Built in: QString, bool, every integer
// type, double, float, QJsonValue/QJsonObject/QJsonArray, std::optional<T> (null → nullopt),
// QList<T> and std::vector<T>, std::map<QString, T>, and every type with
// `static T fromJson(const QJsonValue&)` or `static T fromJson(const QJsonObject&)`.
// Specialise it for other types (enums with wire strings, for instance).
template<class T>
struct JsonReader {
    static T read(const QJsonValue& v)
    {
        using namespace json_detail;
        if constexpr (std::is_same_v<T, QString>) {
            if (!v.isString())
                throwMismatch(v, QLatin1StringView("String"));
            return v.toString();
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!v.isBool())
                throwMismatch(v, QLatin1StringView("Bool"));
            return v.toBool();
        } else if constexpr (std::is_integral_v<T>) {
            return readInteger<T>(v);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!v.isDouble())
                throwMismatch(v, std::is_same_v<T, float> ? QLatin1StringView("Float") : QLatin1StringView("Double"));
            return static_cast<T>(v.toDouble());
        } else if constexpr (std::is_same_v<T, QJsonValue>) {
            return v;
        } else if constexpr (std::is_same_v<T, QJsonObject>) {
            if (!v.isObject())
                throwMismatch(v, QLatin1StringView("Object"));
            return v.toObject();
        } else if constexpr (std::is_same_v<T, QJsonArray>) {
            if (!v.isArray())
                throwMismatch(v, QLatin1StringView("Array"));
            return v.toArray();
        } else if constexpr (IsOptional<T>::value) {
            if (v.isNull() || v.isUndefined())
                return std::nullopt;
            return JsonReader<typename T::value_type>::read(v);
        } else if constexpr (IsList<T>::value) {
            if (!v.isArray())
                throwMismatch(v, QLatin1StringView("Array"));
            const QJsonArray array = v.toArray();
            T out;
            out.reserve(array.size());
            qsizetype i = 0;
            try {
                for (; i < array.size(); ++i)
                    out.push_back(JsonReader<typename T::value_type>::read(array.at(i)));
            } catch (DecodingError& e) {
                e.prependIndex(i);
                throw;
            }
            return out;
        } else if constexpr (IsStringMap<T>::value) {
            if (!v.isObject())
                throwMismatch(v, QLatin1StringView("Object"));
            const QJsonObject object = v.toObject();
            T out;
            for (auto it = object.begin(); it != object.end(); ++it) {
                try {
                    out.emplace_hint(out.end(), it.key(), JsonReader<typename T::mapped_type>::read(it.value()));
                } catch (DecodingError& e) {
                    e.prependMapEntry();
                    throw;
                }
            }
            return out;
        } else if constexpr (ReadsJsonValue<T>) {
            return T::fromJson(v);
        } else if constexpr (ReadsJsonObject<T>) {
            if (!v.isObject())
                throwMismatch(v, QLatin1StringView("Object"));
            return T::fromJson(v.toObject());
        } else {
            static_assert(sizeof(T) == 0, "no JsonReader for this type: give it fromJson or specialise JsonReader");
        }
    }
};

template<class T>
T readJson(const QJsonValue& v)
{
    return JsonReader<T>::read(v);
}

// Parses `text` and reads it as T (any top-level JSON kind). Throws DecodingError.
template<class T>
T decodeJson(QByteArrayView text)
{
    return JsonReader<T>::read(parseJsonText(text));
}

// A cursor over one JSON object. Required members: a missing key is keyNotFound, null is
// valueNotFound. Optional members: missing or null give nullopt, anything else must have the
// right type. Keys are usually literals: `d.requiredString("user_id")`.
class JsonDecoder {
public:
    explicit JsonDecoder(QJsonObject object) : m_object(std::move(object)) {}
    // The value must be an object (typeMismatch / valueNotFound otherwise).
    static JsonDecoder fromValue(const QJsonValue& value);

    const QJsonObject& object() const { return m_object; }
    bool contains(QAnyStringView key) const { return !value(key).isUndefined(); }
    // Undefined when the key is missing.
    QJsonValue value(QAnyStringView key) const;

    template<class T>
    T decode(QAnyStringView key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined())
            throw DecodingError::keyNotFound(key);
        try {
            return JsonReader<T>::read(v);
        } catch (DecodingError& e) {
            e.prependKey(key);
            throw;
        }
    }

    template<class T>
    std::optional<T> decodeIfPresent(QAnyStringView key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        try {
            return JsonReader<T>::read(v);
        } catch (DecodingError& e) {
            e.prependKey(key);
            throw;
        }
    }

    QString requiredString(QAnyStringView key) const { return decode<QString>(key); }
    std::optional<QString> optionalString(QAnyStringView key) const { return decodeIfPresent<QString>(key); }
    bool requiredBool(QAnyStringView key) const { return decode<bool>(key); }
    std::optional<bool> optionalBool(QAnyStringView key) const { return decodeIfPresent<bool>(key); }
    template<std::integral T = qint64>
    T requiredInt(QAnyStringView key) const { return decode<T>(key); }
    template<std::integral T = qint64>
    std::optional<T> optionalInt(QAnyStringView key) const { return decodeIfPresent<T>(key); }
    double requiredDouble(QAnyStringView key) const { return decode<double>(key); }
    std::optional<double> optionalDouble(QAnyStringView key) const { return decodeIfPresent<double>(key); }
    QJsonObject requiredObject(QAnyStringView key) const { return decode<QJsonObject>(key); }
    std::optional<QJsonObject> optionalObject(QAnyStringView key) const { return decodeIfPresent<QJsonObject>(key); }
    template<class T>
    QList<T> requiredArray(QAnyStringView key) const { return decode<QList<T>>(key); }
    template<class T>
    std::optional<QList<T>> optionalArray(QAnyStringView key) const { return decodeIfPresent<QList<T>>(key); }

    // Descends into the object under `key` and returns what `read(JsonDecoder&)` returns.
    template<class F>
    auto nested(QAnyStringView key, F&& read) const
    {
        const QJsonObject child = decode<QJsonObject>(key);
        try {
            JsonDecoder d(child);
            return read(d);
        } catch (DecodingError& e) {
            e.prependKey(key);
            throw;
        }
    }

    // As nested(), but a missing or null member gives nullopt.
    template<class F>
    auto optionalNested(QAnyStringView key, F&& read) const
    {
        using R = std::decay_t<decltype(read(std::declval<JsonDecoder&>()))>;
        const std::optional<QJsonObject> child = decodeIfPresent<QJsonObject>(key);
        if (!child)
            return std::optional<R>();
        try {
            JsonDecoder d(*child);
            return std::optional<R>(read(d));
        } catch (DecodingError& e) {
            e.prependKey(key);
            throw;
        }
    }

private:
    QJsonObject m_object;
};

// How a value of type T is written as one JSON value; the mirror of JsonReader. Built in: strings,
// bool, integers, floating point, the Qt JSON types, std::optional<T> (nullopt → null, for array
// elements; members use JsonWriter, which leaves them out), lists, string maps, and every type with
// a `toJson()` member. Specialise it for other types.
template<class T>
struct JsonValueWriter {
    static QJsonValue write(const T& value)
    {
        using namespace json_detail;
        if constexpr (std::is_same_v<T, QJsonValue> || std::is_same_v<T, QJsonObject> || std::is_same_v<T, QJsonArray>) {
            return value;
        } else if constexpr (std::is_same_v<T, bool>) {
            return QJsonValue(value);
        } else if constexpr (std::is_integral_v<T>) {
            if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
                if (value > static_cast<quint64>(std::numeric_limits<qint64>::max()))
                    return QJsonValue(static_cast<double>(value));
            }
            return QJsonValue(static_cast<qint64>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            return QJsonValue(static_cast<double>(value));
        } else if constexpr (std::is_convertible_v<const T&, QString>) {
            return QJsonValue(QString(value));
        } else if constexpr (IsOptional<T>::value) {
            if (!value)
                return QJsonValue(QJsonValue::Null);
            return JsonValueWriter<typename T::value_type>::write(*value);
        } else if constexpr (IsList<T>::value) {
            QJsonArray array;
            for (const auto& element : value)
                array.append(JsonValueWriter<std::decay_t<decltype(element)>>::write(element));
            return array;
        } else if constexpr (IsStringMap<T>::value) {
            QJsonObject object;
            for (const auto& [key, element] : value)
                object.insert(key, JsonValueWriter<typename T::mapped_type>::write(element));
            return object;
        } else if constexpr (WritesJson<T>) {
            return QJsonValue(value.toJson());
        } else {
            static_assert(sizeof(T) == 0, "no JsonValueWriter for this type: give it toJson or specialise JsonValueWriter");
        }
    }
};

template<class T>
QJsonValue writeJson(const T& value)
{
    return JsonValueWriter<T>::write(value);
}

// Builds one JSON object. An absent optional is left out, never written as null; write null
// only where the service asks for it, with setNull.
class JsonWriter {
public:
    JsonWriter() = default;
    explicit JsonWriter(QJsonObject start) : m_object(std::move(start)) {}

    template<class T>
    JsonWriter& set(QAnyStringView key, const T& value)
    {
        if constexpr (json_detail::IsOptional<T>::value) {
            if (!value)
                return *this;
        }
        insert(key, writeJson(value));
        return *this;
    }
    // String literals: set("role", "user").
    JsonWriter& set(QAnyStringView key, const char* utf8)
    {
        insert(key, QJsonValue(QString::fromUtf8(utf8)));
        return *this;
    }
    JsonWriter& setNull(QAnyStringView key)
    {
        insert(key, QJsonValue(QJsonValue::Null));
        return *this;
    }

    const QJsonObject& object() const& { return m_object; }
    QJsonObject object() && { return std::move(m_object); }

private:
    void insert(QAnyStringView key, const QJsonValue& value);

    QJsonObject m_object;
};

} // namespace velmor
