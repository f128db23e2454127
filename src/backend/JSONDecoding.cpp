#include "backend/JSONDecoding.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace velmor {

namespace {

// Object keys are our own ASCII literals nearly always; look them up without building a QString.
template<class F>
decltype(auto) withKey(QAnyStringView key, F&& f)
{
    return key.visit([&](auto view) -> decltype(auto) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            for (char c : view) {
                if (static_cast<unsigned char>(c) >= 0x80)
                    return f(QString::fromUtf8(view.data(), view.size()));
            }
            return f(QLatin1StringView(view.data(), view.size()));
        } else {
            return f(view);
        }
    });
}

} // namespace

DecodingError::DecodingError(Kind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
}

DecodingError DecodingError::keyNotFound(QAnyStringView key)
{
    DecodingError e(Kind::keyNotFound, {});
    e.prependKey(key);
    return e;
}

DecodingError DecodingError::valueNotFound(QLatin1StringView expectedType)
{
    return DecodingError(Kind::valueNotFound, QString(expectedType));
}

DecodingError DecodingError::typeMismatch(QLatin1StringView expectedType)
{
    return DecodingError(Kind::typeMismatch, QString(expectedType));
}

DecodingError DecodingError::dataCorrupted(QString reason)
{
    return DecodingError(Kind::dataCorrupted, std::move(reason));
}

void DecodingError::prependKey(QAnyStringView key)
{
    m_reversedPath.push_back(Segment{key.toString(), -1});
}

void DecodingError::prependIndex(qsizetype index)
{
    m_reversedPath.push_back(Segment{QString(), index});
}

void DecodingError::prependMapEntry()
{
    m_reversedPath.push_back(Segment{QStringLiteral("*"), -1});
}

QString DecodingError::path() const
{
    QString out;
    for (auto it = m_reversedPath.rbegin(); it != m_reversedPath.rend(); ++it) {
        if (it->index >= 0) {
            out += u'[' + QString::number(it->index) + u']';
        } else {
            if (!out.isEmpty())
                out += u'.';
            out += it->key;
        }
    }
    return out;
}

QString DecodingError::localizedDescription() const
{
    const QString where = path();
    switch (m_kind) {
    case Kind::keyNotFound:
        return QStringLiteral("keyNotFound: ") + where;
    case Kind::valueNotFound:
        return QStringLiteral("valueNotFound: expected %1 at %2")
            .arg(m_detail, where.isEmpty() ? QStringLiteral("top level") : where);
    case Kind::typeMismatch:
        return QStringLiteral("typeMismatch: expected %1 at %2")
            .arg(m_detail, where.isEmpty() ? QStringLiteral("top level") : where);
    case Kind::dataCorrupted:
        if (where.isEmpty())
            return QStringLiteral("dataCorrupted: ") + m_detail;
        return QStringLiteral("dataCorrupted: %1 at %2").arg(m_detail, where);
    }
    return {};
}

QJsonValue parseJsonText(QByteArrayView text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());

    QString reason = error.errorString();
    qsizetype offset = error.offset;
    // QJsonDocument holds only objects and arrays. A top-level scalar is read as the only element
    // of an array around it: the array grammar leaves no room for anything else in between.
    const QByteArrayView trimmed = text.trimmed();
    if (!trimmed.isEmpty() && trimmed.front() != '{' && trimmed.front() != '[') {
        QByteArray wrapped;
        wrapped.reserve(text.size() + 2);
        wrapped.append('[').append(text.data(), text.size()).append(']');
        QJsonParseError wrappedError{};
        const QJsonDocument scalar = QJsonDocument::fromJson(wrapped, &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError) {
            const QJsonArray array = scalar.array();
            if (array.size() == 1)
                return array.at(0);
            reason = QStringLiteral("more than one top-level value");
            offset = 0;
        } else {
            reason = wrappedError.errorString();
            offset = std::clamp<qsizetype>(wrappedError.offset - 1, 0, text.size());
        }
    }
    throw DecodingError::dataCorrupted(
        QStringLiteral("The given data was not valid JSON (%1 at offset %2).").arg(reason).arg(offset));
}

namespace json_detail {

std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    // toInteger answers the default both for "not whole" and for a genuine value equal to it:
    // asking with two defaults tells them apart.
    const qint64 a = v.toInteger(0);
    if (a != 0 || v.toInteger(1) == 0)
        return a;
    return std::nullopt;
}

void throwMismatch(const QJsonValue& v, QLatin1StringView expectedType)
{
    if (v.isNull() || v.isUndefined())
        throw DecodingError::valueNotFound(expectedType);
    throw DecodingError::typeMismatch(expectedType);
}

} // namespace json_detail

JsonDecoder JsonDecoder::fromValue(const QJsonValue& value)
{
    return JsonDecoder(JsonReader<QJsonObject>::read(value));
}

QJsonValue JsonDecoder::value(QAnyStringView key) const
{
    return withKey(key, [this](auto k) { return m_object.value(k); });
}

void JsonWriter::insert(QAnyStringView key, const QJsonValue& value)
{
    withKey(key, [&](auto k) { m_object.insert(k, value); });
}

} // namespace velmor
