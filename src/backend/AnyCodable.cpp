#include "backend/AnyCodable.h"

#include "backend/JSONDecoding.h"

#include <QHashSeed>
#include <QJsonArray>
#include <QJsonDocument>

#include <bit>
#include <cmath>

namespace velmor {

namespace {

const AnyCodable& absentValue()
{
    static const AnyCodable absent;
    return absent;
}

const AnyCodable::Array& emptyArray()
{
    static const AnyCodable::Array empty;
    return empty;
}

const AnyCodable::Object& emptyObject()
{
    static const AnyCodable::Object empty;
    return empty;
}

// Text made only of code points below U+0300 (no combining marks, nothing that composes or
// decomposes into something else) is already in NFC, so two such texts are canonically
// equivalent only when identical. That covers nearly every key and value we meet and spares
// the normalisation.
bool isTriviallyNormalized(QStringView s) noexcept
{
    for (QChar c : s) {
        if (c.unicode() >= 0x300)
            return false;
    }
    return true;
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    if (isTriviallyNormalized(a) && isTriviallyNormalized(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

size_t canonicalHash(const QString& s, size_t seed)
{
    if (isTriviallyNormalized(s))
        return qHash(s, seed);
    return qHash(s.normalized(QString::NormalizationForm_C), seed);
}

} // namespace

// Feeds the kind number and then the value's parts into one seeded state. Each step is a full
// 64×64→128-bit multiply folded back to 64 bits, which spreads every input bit over the state.
class AnyCodableHasher {
public:
    explicit AnyCodableHasher(size_t seed) noexcept : m_seed(seed), m_state(seed ^ 0x243f6a8885a308d3ull) {}

    void add(quint64 v) noexcept
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(m_state ^ v) * 0x9e3779b97f4a7c15ull;
        m_state = static_cast<quint64>(product) ^ static_cast<quint64>(product >> 64);
    }

    void addValue(const AnyCodable& value)
    {
        const AnyCodable::Kind kind = value.kind();
        add(static_cast<quint8>(kind));
        switch (kind) {
        case AnyCodable::Kind::Null:
            break;
        case AnyCodable::Kind::Bool:
            add(std::get<bool>(value.m_value) ? 1 : 0);
            break;
        case AnyCodable::Kind::Int:
            add(static_cast<quint64>(std::get<qint64>(value.m_value)));
            break;
        case AnyCodable::Kind::Double: {
            const double d = std::get<double>(value.m_value);
            add(d == 0 ? 0 : std::bit_cast<quint64>(d)); // +0 and -0 are equal, so they hash alike
            break;
        }
        case AnyCodable::Kind::String:
            add(canonicalHash(std::get<QString>(value.m_value), m_seed));
            break;
        case AnyCodable::Kind::Array:
            for (const AnyCodable& element : *std::get<std::shared_ptr<const AnyCodable::Array>>(value.m_value))
                addValue(element);
            break;
        case AnyCodable::Kind::Object:
            addObject(*std::get<std::shared_ptr<const AnyCodable::Object>>(value.m_value));
            break;
        }
    }

    // The map keeps its keys sorted, so insertion order cannot leak into the hash.
    void addObject(const AnyCodable::Object& object)
    {
        for (const auto& [key, member] : object) {
            add(qHash(key, m_seed));
            addValue(member);
        }
    }

    size_t finish() const noexcept
    {
        quint64 h = m_state;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }

private:
    size_t m_seed;
    quint64 m_state;
};

AnyCodable::AnyCodable(Array value)
    : m_value(std::make_shared<const Array>(std::move(value)))
{
}

AnyCodable::AnyCodable(Object value)
    : m_value(std::make_shared<const Object>(std::move(value)))
{
}

AnyCodable::Kind AnyCodable::kind() const noexcept
{
    switch (m_value.index()) {
    case 1: return Kind::Bool;
    case 2: return Kind::Int;
    case 3: return Kind::Double;
    case 4: return Kind::String;
    case 5: return Kind::Array;
    case 6: return Kind::Object;
    default: return Kind::Null;
    }
}

std::optional<bool> AnyCodable::boolValue() const noexcept
{
    if (const bool* b = std::get_if<bool>(&m_value))
        return *b;
    return std::nullopt;
}

std::optional<qint64> AnyCodable::intValue() const noexcept
{
    if (const qint64* i = std::get_if<qint64>(&m_value))
        return *i;
    return std::nullopt;
}

std::optional<double> AnyCodable::doubleValue() const noexcept
{
    if (const double* d = std::get_if<double>(&m_value))
        return *d;
    if (const qint64* i = std::get_if<qint64>(&m_value))
        return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<QString> AnyCodable::stringValue() const
{
    if (const QString* s = std::get_if<QString>(&m_value))
        return *s;
    return std::nullopt;
}

const AnyCodable::Array* AnyCodable::arrayValue() const noexcept
{
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_value))
        return a->get();
    return nullptr;
}

const AnyCodable::Object* AnyCodable::objectValue() const noexcept
{
    if (const auto* o = std::get_if<std::shared_ptr<const Object>>(&m_value))
        return o->get();
    return nullptr;
}

QString AnyCodable::toString(const QString& fallback) const
{
    if (const QString* s = std::get_if<QString>(&m_value))
        return *s;
    return fallback;
}

const AnyCodable::Array& AnyCodable::toArray() const noexcept
{
    const Array* a = arrayValue();
    return a ? *a : emptyArray();
}

const AnyCodable::Object& AnyCodable::toObject() const noexcept
{
    const Object* o = objectValue();
    return o ? *o : emptyObject();
}

const AnyCodable& AnyCodable::operator[](const QString& key) const noexcept
{
    const AnyCodable* member = find(key);
    return member ? *member : absentValue();
}

const AnyCodable& AnyCodable::operator[](qsizetype index) const noexcept
{
    const Array* a = arrayValue();
    if (!a || index < 0 || static_cast<size_t>(index) >= a->size())
        return absentValue();
    return (*a)[static_cast<size_t>(index)];
}

const AnyCodable* AnyCodable::find(const QString& key) const noexcept
{
    const Object* o = objectValue();
    if (!o)
        return nullptr;
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

qsizetype AnyCodable::size() const noexcept
{
    if (const Array* a = arrayValue())
        return static_cast<qsizetype>(a->size());
    if (const Object* o = objectValue())
        return static_cast<qsizetype>(o->size());
    return 0;
}

AnyCodable AnyCodable::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return AnyCodable(json.toBool());
    case QJsonValue::Double:
        if (const auto whole = json_detail::wholeNumber(json))
            return AnyCodable(*whole);
        return AnyCodable(json.toDouble());
    case QJsonValue::String:
        return AnyCodable(json.toString());
    case QJsonValue::Array: {
        const QJsonArray array = json.toArray();
        Array elements;
        elements.reserve(static_cast<size_t>(array.size()));
        for (const QJsonValue& element : array)
            elements.push_back(fromJson(element));
        return AnyCodable(std::move(elements));
    }
    case QJsonValue::Object:
        return AnyCodable(objectFromJson(json.toObject()));
    }
    return {};
}

AnyCodable AnyCodable::fromJsonText(QByteArrayView text)
{
    return fromJson(parseJsonText(text));
}

AnyCodable::Object AnyCodable::objectFromJson(const QJsonObject& json)
{
    Object members;
    for (auto it = json.begin(); it != json.end(); ++it)
        members.emplace_hint(members.end(), it.key(), fromJson(it.value()));
    return members;
}

QJsonValue AnyCodable::toJson() const
{
    switch (kind()) {
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::Bool:
        return QJsonValue(std::get<bool>(m_value));
    case Kind::Int:
        return QJsonValue(std::get<qint64>(m_value));
    case Kind::Double: {
        const double d = std::get<double>(m_value);
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case Kind::String:
        return QJsonValue(std::get<QString>(m_value));
    case Kind::Array: {
        QJsonArray array;
        for (const AnyCodable& element : *arrayValue())
            array.append(element.toJson());
        return array;
    }
    case Kind::Object:
        return toJson(*objectValue());
    }
    return QJsonValue(QJsonValue::Null);
}

QJsonObject AnyCodable::toJson(const Object& object)
{
    QJsonObject json;
    for (const auto& [key, member] : object)
        json.insert(key, member.toJson());
    return json;
}

QByteArray AnyCodable::toJsonText() const
{
    const QJsonValue json = toJson();
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is written as the only element of an array, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

bool operator==(const AnyCodable& a, const AnyCodable& b)
{
    const AnyCodable::Kind kind = a.kind();
    if (kind != b.kind())
        return false;
    switch (kind) {
    case AnyCodable::Kind::Null:
        return true;
    case AnyCodable::Kind::Bool:
        return std::get<bool>(a.m_value) == std::get<bool>(b.m_value);
    case AnyCodable::Kind::Int:
        return std::get<qint64>(a.m_value) == std::get<qint64>(b.m_value);
    case AnyCodable::Kind::Double:
        return std::get<double>(a.m_value) == std::get<double>(b.m_value); // NaN ≠ NaN, -0 == +0
    case AnyCodable::Kind::String:
        return canonicallyEqual(std::get<QString>(a.m_value), std::get<QString>(b.m_value));
    case AnyCodable::Kind::Array: {
        const AnyCodable::Array* x = a.arrayValue();
        const AnyCodable::Array* y = b.arrayValue();
        return *x == *y;
    }
    case AnyCodable::Kind::Object: {
        // Same key set and equal members: the maps are sorted, so a pairwise walk decides.
        const AnyCodable::Object* x = a.objectValue();
        const AnyCodable::Object* y = b.objectValue();
        return *x == *y;
    }
    }
    return false;
}

size_t AnyCodable::hash(size_t seed) const
{
    AnyCodableHasher hasher(seed);
    hasher.addValue(*this);
    return hasher.finish();
}

size_t AnyCodable::hash(const Object& object, size_t seed)
{
    AnyCodableHasher hasher(seed);
    hasher.add(static_cast<quint8>(Kind::Object));
    hasher.addObject(object);
    return hasher.finish();
}

} // namespace velmor

size_t std::hash<velmor::AnyCodable>::operator()(const velmor::AnyCodable& value) const
{
    return value.hash(QHashSeed::globalSeed());
}
