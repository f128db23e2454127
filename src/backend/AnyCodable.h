#pragma once

// One JSON value of a shape the client does not fix in advance: the free-form `metadata`,
// `payload`, `params`, `result` … fields of the service's records. A plain immutable value that
// compares and hashes by value, so the records holding it can do the same.
//
// Kinds are kept apart: an Int 1 is not a Double 1.0, and a Bool is never a number. Reading JSON
// turns every whole number that fits 64 signed bits into an Int (so `1`, `1.0` and `1e3` are
// Ints) and every other number into a Double; values built in code keep the kind they were built
// with. Strings compare by Unicode canonical equivalence (precomposed "é" equals "e" + U+0301).

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace velmor {

class AnyCodable {
public:
    // The values double as the numbers fed to the hasher ahead of each value.
    enum class Kind : quint8 {
        Null = 0, // absent; JSON null
        Bool = 1,
        Int = 2, // signed 64-bit
        Double = 12,
        String = 14,
        Array = 16,
        Object = 17, // a key whose value is absent stays in the object
    };

    using Array = std::vector<AnyCodable>;
    using Object = std::map<QString, AnyCodable>;

    AnyCodable() noexcept = default;
    AnyCodable(std::nullptr_t) noexcept {}
    AnyCodable(std::nullopt_t) noexcept {}
    AnyCodable(bool value) noexcept : m_value(value) {}
    template<std::integral T>
        requires(!std::same_as<T, bool>)
    AnyCodable(T value) noexcept
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (value > static_cast<std::make_unsigned_t<qint64>>(std::numeric_limits<qint64>::max())) {
                m_value = static_cast<double>(value); // JSON can carry it only as a double anyway
                return;
            }
        }
        m_value = static_cast<qint64>(value);
    }
    AnyCodable(double value) noexcept : m_value(value) {}
    AnyCodable(QString value) : m_value(std::move(value)) {}
    AnyCodable(QLatin1StringView value) : m_value(QString(value)) {}
    AnyCodable(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    AnyCodable(Array value);
    AnyCodable(Object value);
    template<class T>
    AnyCodable(const std::optional<T>& value) : AnyCodable(value ? AnyCodable(*value) : AnyCodable())
    {
    }
    // No pointer other than a C string may silently become a Bool.
    template<class T>
    AnyCodable(T*) = delete;

    Kind kind() const noexcept;
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isBool() const noexcept { return kind() == Kind::Bool; }
    bool isInt() const noexcept { return kind() == Kind::Int; }
    bool isDouble() const noexcept { return kind() == Kind::Double; }
    bool isNumber() const noexcept { return isInt() || isDouble(); }
    bool isString() const noexcept { return kind() == Kind::String; }
    bool isArray() const noexcept { return kind() == Kind::Array; }
    bool isObject() const noexcept { return kind() == Kind::Object; }

    // The held value when it is of that kind (doubleValue also takes an Int), else nullopt/nullptr.
    std::optional<bool> boolValue() const noexcept;
    std::optional<qint64> intValue() const noexcept;
    std::optional<double> doubleValue() const noexcept;
    std::optional<QString> stringValue() const;
    const Array* arrayValue() const noexcept;
    const Object* objectValue() const noexcept;

    // As above with a fallback, in the manner of QJsonValue.
    bool toBool(bool fallback = false) const noexcept { return boolValue().value_or(fallback); }
    qint64 toInt(qint64 fallback = 0) const noexcept { return intValue().value_or(fallback); }
    double toDouble(double fallback = 0) const noexcept { return doubleValue().value_or(fallback); }
    QString toString(const QString& fallback = {}) const;
    const Array& toArray() const noexcept;   // empty unless an array
    const Object& toObject() const noexcept; // empty unless an object

    // Member of an object / element of an array; an absent value when there is none.
    const AnyCodable& operator[](const QString& key) const noexcept;
    const AnyCodable& operator[](qsizetype index) const noexcept;
    // nullptr when this is no object or lacks the key (a key holding null is present).
    const AnyCodable* find(const QString& key) const noexcept;
    bool contains(const QString& key) const noexcept { return find(key) != nullptr; }
    // Elements of an array or members of an object; 0 otherwise.
    qsizetype size() const noexcept;

    // Never fails: every JSON value has a form here (undefined reads as null).
    static AnyCodable fromJson(const QJsonValue& json);
    // Any top-level JSON kind. Throws DecodingError on text that is not JSON.
    static AnyCodable fromJsonText(QByteArrayView text);
    static Object objectFromJson(const QJsonObject& json);

    // Non-finite doubles (only ever built in code) have no JSON spelling and are written as null.
    QJsonValue toJson() const;
    static QJsonObject toJson(const Object& object);
    QByteArray toJsonText() const; // compact

    friend bool operator==(const AnyCodable& a, const AnyCodable& b);

    // Seeded by `seed`; the same value hashes alike within a run (and only within one).
    size_t hash(size_t seed) const;
    static size_t hash(const Object& object, size_t seed);

private:
    friend class AnyCodableHasher;

    using Storage = std::variant<std::monostate, bool, qint64, double, QString,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Object>>;
    Storage m_value;
};

inline size_t qHash(const AnyCodable& value, size_t seed = 0)
{
    return value.hash(seed);
}

} // namespace velmor

template<>
struct std::hash<velmor::AnyCodable> {
    size_t operator()(const velmor::AnyCodable& value) const;
};
