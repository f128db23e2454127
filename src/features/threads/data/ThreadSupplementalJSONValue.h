#pragma once

// One JSON value of any shape: the summary of an agent task as the service keeps it.
//
// Kinds stay apart: true is a `bool_`, never a number; a whole number within 64 signed bits is
// an `integer`, any other number a `double_`; an `integer` never equals a `double_`.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace velmor {

class ThreadSupplementalJSONValue {
public:
    enum class Kind { string, integer, double_, bool_, object, array, null };

    using Object = std::map<QString, ThreadSupplementalJSONValue>;
    using Array = std::vector<ThreadSupplementalJSONValue>;

    ThreadSupplementalJSONValue() = default; // null
    static ThreadSupplementalJSONValue string(QString value);
    static ThreadSupplementalJSONValue integer(qint64 value);
    static ThreadSupplementalJSONValue double_(double value);
    static ThreadSupplementalJSONValue bool_(bool value);
    static ThreadSupplementalJSONValue object(Object value);
    static ThreadSupplementalJSONValue array(Array value);
    static ThreadSupplementalJSONValue null() { return {}; }

    Kind kind() const;
    QString stringValue() const;
    qint64 integerValue() const;
    double doubleValue() const;
    bool boolValue() const;
    const Object& objectValue() const; // empty unless an object
    const Array& arrayValue() const;   // empty unless an array

    // Throws DecodingError "Unsupported supplemental JSON value." for a value of no JSON kind.
    static ThreadSupplementalJSONValue fromJson(const QJsonValue& json);
    QJsonValue toJson() const;
    // Compact JSON text of any top-level kind.
    QByteArray toJsonText() const;

    friend bool operator==(const ThreadSupplementalJSONValue& a, const ThreadSupplementalJSONValue& b);

private:
    using Storage = std::variant<std::monostate, QString, qint64, double, bool, std::shared_ptr<const Object>,
                                 std::shared_ptr<const Array>>;
    explicit ThreadSupplementalJSONValue(Storage storage) : m_value(std::move(storage)) {}

    Storage m_value;
};

} // namespace velmor
