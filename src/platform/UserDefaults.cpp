#include "platform/UserDefaults.h"

#include "platform/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(lcUserDefaults, "velmor.defaults")

namespace velmor::platform {

namespace {

// Byte values are the one type JSON has no form for; they are wrapped so that a string value
// and a data value stay distinct across a reload.
const QString dataMarker = QStringLiteral("$data");

// The supported types, normalised so that comparisons and reads see one form per type.
QVariant normalised(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QVariant::fromValue<qint64>(qint64(value.toULongLong()));
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant& member : value.toList()) {
            if (member.typeId() != QMetaType::QString)
                return {};
            list.append(member.toString());
        }
        return list;
    }
    default:
        return {};
    }
}

QJsonValue toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QByteArray:
        return QJsonObject{{dataMarker, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    default:
        return {};
    }
}

QVariant fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const double number = json.toDouble();
        // Whole numbers come back as integers (the file does not say which one was written);
        // the accessors convert either way.
        const qint64 whole = json.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min() && std::trunc(number) == number)
            return QVariant::fromValue<qint64>(whole);
        return number;
    }
    case QJsonValue::Array: {
        QStringList list;
        for (const QJsonValue& member : json.toArray()) {
            if (!member.isString())
                return {};
            list.append(member.toString());
        }
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        const QJsonValue encoded = object.value(dataMarker);
        if (object.size() != 1 || !encoded.isString())
            return {};
        auto decoded = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        return *decoded;
    }
    default:
        return {};
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.typeId() == b.typeId() && a == b;
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent) : QObject(parent), m_filePath(std::move(filePath))
{
    load();
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath()
{
    return QDir(AppFolders::path(AppFolders::Folder::config)).filePath(QStringLiteral("defaults.json"));
}

UserDefaults& UserDefaults::standard()
{
    // Process-wide, like the platform's own defaults; it outlives every object that reads it.
    static UserDefaults* instance = new UserDefaults(standardFilePath());
    return *instance;
}

void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUserDefaults) << "⚠️ Could not read the defaults file" << m_filePath << file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Keep the unreadable file aside instead of overwriting it with the next change.
        const QString aside = m_filePath + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
        qCWarning(lcUserDefaults) << "⚠️ The defaults file was unreadable and has been moved to" << aside;
        return;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVariant value = fromJson(it.value());
        if (value.isValid())
            m_values[it.key()] = std::move(value);
    }
}

bool UserDefaults::persistLocked() const
{
    QJsonObject object;
    for (const auto& [key, value] : m_values)
        object.insert(key, toJson(value));

    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcUserDefaults) << "⚠️ Could not write the defaults file" << m_filePath << file.errorString();
        return false;
    }
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcUserDefaults) << "⚠️ Could not write the defaults file" << m_filePath << file.errorString();
        return false;
    }
    return true;
}

QVariant UserDefaults::lookupLocked(const QString& key) const
{
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    if (auto it = m_registered.find(key); it != m_registered.end())
        return it->second;
    return {};
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return lookupLocked(key).isValid();
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return lookupLocked(key);
}

QStringList UserDefaults::storedKeys() const
{
    QMutexLocker locker(&m_mutex);
    QStringList keys;
    keys.reserve(int(m_values.size()));
    for (const auto& entry : m_values)
        keys.append(entry.first);
    return keys;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::LongLong:
        return QString::number(stored.toLongLong());
    case QMetaType::Double:
        return QString::number(stored.toDouble(), 'g', 17);
    default:
        return std::nullopt;
    }
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool();
    case QMetaType::LongLong:
        return stored.toLongLong() != 0;
    case QMetaType::Double:
        return stored.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = stored.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1");
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integer(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return stored.toLongLong();
    case QMetaType::Double: {
        const double number = stored.toDouble();
        if (!std::isfinite(number) || number >= 9.2e18 || number <= -9.2e18)
            return 0;
        return qint64(number);
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 number = stored.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
        const double real = stored.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(real) && std::abs(real) < 9.2e18 ? qint64(real) : 0;
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const
{
    const QVariant stored = value(key);
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return stored.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        return double(stored.toLongLong());
    case QMetaType::Double:
        return stored.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = stored.toString().trimmed().toDouble(&ok);
        return ok ? number : 0.0;
    }
    default:
        return 0.0;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return stored.toStringList();
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    setValue(key, QVariant(value));
}

void UserDefaults::setBool(const QString& key, bool value)
{
    setValue(key, QVariant(value));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    setValue(key, QVariant::fromValue<qint64>(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    setValue(key, QVariant(value));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    setValue(key, QVariant(value));
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    setValue(key, QVariant(value));
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    const QVariant stored = normalised(value);
    if (!stored.isValid()) {
        remove(key);
        return;
    }
    {
        QMutexLocker locker(&m_mutex);
        auto it = m_values.find(key);
        if (it != m_values.end() && sameValue(it->second, stored))
            return;
        m_values[key] = stored;
        persistLocked();
    }
    emit changed(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_values.erase(key) == 0)
            return;
        persistLocked();
    }
    emit changed(key);
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker locker(&m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        QVariant value = normalised(it.value());
        if (value.isValid())
            m_registered[it.key()] = std::move(value);
    }
}

} // namespace velmor::platform
