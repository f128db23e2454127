#include "features/threads/data/ThreadSupplementalJSONValue.h"

#include "backend/JSONDecoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmor {

using Value = ThreadSupplementalJSONValue;

Value Value::string(QString value)
{
    return Value(Storage(std::move(value)));
}

Value Value::integer(qint64 value)
{
    return Value(Storage(value));
}

Value Value::double_(double value)
{
    return Value(Storage(value));
}

Value Value::bool_(bool value)
{
    return Value(Storage(value));
}

Value Value::object(Object value)
{
    return Value(Storage(std::make_shared<const Object>(std::move(value))));
}

Value Value::array(Array value)
{
    return Value(Storage(std::make_shared<const Array>(std::move(value))));
}

Value::Kind Value::kind() const
{
    switch (m_value.index()) {
    case 1:
        return Kind::string;
    case 2:
        return Kind::integer;
    case 3:
        return Kind::double_;
    case 4:
        return Kind::bool_;
    case 5:
        return Kind::object;
    case 6:
        return Kind::array;
    default:
        return Kind::null;
    }
}

QString Value::stringValue() const
{
    const auto* value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

qint64 Value::integerValue() const
{
    const auto* value = std::get_if<qint64>(&m_value);
    return value ? *value : 0;
}

double Value::doubleValue() const
{
    const auto* value = std::get_if<double>(&m_value);
    return value ? *value : 0;
}

bool Value::boolValue() const
{
    const auto* value = std::get_if<bool>(&m_value);
    return value && *value;
}

const Value::Object& Value::objectValue() const
{
    static const Object empty;
    const auto* value = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return value ? **value : empty;
}

const Value::Array& Value::arrayValue() const
{
    static const Array empty;
    const auto* value = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return value ? **value : empty;
}

Value Value::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return bool_(json.toBool());
    case QJsonValue::Double:
        if (const auto whole = json_detail::wholeNumber(json))
            return integer(*whole);
        return double_(json.toDouble());
    case QJsonValue::String:
        return string(json.toString());
    case QJsonValue::Object: {
        const QJsonObject source = json.toObject();
        Object members;
        for (auto it = source.begin(); it != source.end(); ++it)
            members.emplace(it.key(), fromJson(it.value()));
        return object(std::move(members));
    }
    case QJsonValue::Array: {
        const QJsonArray source = json.toArray();
        Array elements;
        elements.reserve(source.size());
        for (const QJsonValue& element : source)
            elements.push_back(fromJson(element));
        return array(std::move(elements));
    }
    case QJsonValue::Undefined:
        break;
    }
    throw DecodingError::dataCorrupted(QStringLiteral("Unsupported supplemental JSON value."));
}

QJsonValue Value::toJson() const
{
    switch (kind()) {
    case Kind::string:
        return stringValue();
    case Kind::integer:
        return QJsonValue(integerValue());
    case Kind::double_:
        return QJsonValue(doubleValue());
    case Kind::bool_:
        return QJsonValue(boolValue());
    case Kind::object: {
        QJsonObject out;
        for (const auto& [key, member] : objectValue())
            out.insert(key, member.toJson());
        return out;
    }
    case Kind::array: {
        QJsonArray out;
        for (const auto& element : arrayValue())
            out.append(element.toJson());
        return out;
    }
    case Kind::null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

QByteArray Value::toJsonText() const
{
    const QJsonValue json = toJson();
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    // A document holds only objects and arrays: write the scalar as the only element and unwrap.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool operator==(const Value& a, const Value& b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Value::Kind::string:
        return a.stringValue() == b.stringValue();
    case Value::Kind::integer:
        return a.integerValue() == b.integerValue();
    case Value::Kind::double_:
        return a.doubleValue() == b.doubleValue();
    case Value::Kind::bool_:
        return a.boolValue() == b.boolValue();
    case Value::Kind::object:
        return a.objectValue() == b.objectValue();
    case Value::Kind::array:
        return a.arrayValue() == b.arrayValue();
    case Value::Kind::null:
        return true;
    }
    return false;
}

} // namespace velmor
