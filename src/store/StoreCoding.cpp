#include "store/StoreCoding.h"

#include "store/StoreError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace velmor {

namespace {

QJsonDocument parseStoredJson(const QVariant& value, const char* kind)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw StoreError(QStringLiteral("A stored %1 is not valid JSON: %2")
                             .arg(QLatin1String(kind), error.errorString()));
    return document;
}

} // namespace

QVariant StoreCoding::fromDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return {};
    return QVariant::fromValue<qint64>(date->toMSecsSinceEpoch());
}

std::optional<QDateTime> StoreCoding::toDate(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 milliseconds = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

QVariant StoreCoding::fromBool(bool value)
{
    return QVariant::fromValue<qint64>(value ? 1 : 0);
}

bool StoreCoding::toBool(const QVariant& value)
{
    return !value.isNull() && value.toLongLong() != 0;
}

QVariant StoreCoding::fromText(const std::optional<QString>& text)
{
    // Qt binds a null QString as NULL: present text, even empty, must stay text.
    if (!text)
        return {};
    return text->isNull() ? QVariant(QStringLiteral("")) : QVariant(*text);
}

std::optional<QString> StoreCoding::toText(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant StoreCoding::fromData(const std::optional<QByteArray>& data)
{
    // As with text: Qt binds a null QByteArray as NULL, so present data stays a (maybe empty) blob.
    if (!data)
        return {};
    return data->isNull() ? QVariant(QByteArray("", 0)) : QVariant(*data);
}

std::optional<QByteArray> StoreCoding::toData(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toByteArray();
}

QVariant StoreCoding::fromTextArray(const std::optional<QStringList>& array)
{
    if (!array)
        return {};
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(*array)).toJson(QJsonDocument::Compact));
}

std::optional<QStringList> StoreCoding::toTextArray(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonDocument document = parseStoredJson(value, "array");
    if (!document.isArray())
        throw StoreError(QStringLiteral("A stored array is not a JSON array"));
    QStringList result;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString())
            throw StoreError(QStringLiteral("A stored array holds something other than text"));
        result << element.toString();
    }
    return result;
}

QVariant StoreCoding::fromTextDictionary(const std::optional<QMap<QString, QString>>& dictionary)
{
    if (!dictionary)
        return {};
    QJsonObject object;
    for (auto it = dictionary->cbegin(); it != dictionary->cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QMap<QString, QString>> StoreCoding::toTextDictionary(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const QJsonDocument document = parseStoredJson(value, "dictionary");
    if (!document.isObject())
        throw StoreError(QStringLiteral("A stored dictionary is not a JSON object"));
    QMap<QString, QString> result;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            throw StoreError(QStringLiteral("A stored dictionary holds something other than text"));
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

} // namespace velmor
