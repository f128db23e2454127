#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <optional>

namespace velmor::platform {

// A typed key–value store of small preferences, kept as one JSON file that is rewritten
// atomically on every change. Keys are free text (dots and slashes included) and are used
// exactly as given. Values are strings, booleans, integers, doubles, byte arrays and string
// lists; registered defaults answer for keys that hold no stored value and are never written.
//
// One instance per file: two instances on the same path would overwrite each other's changes.
// The methods may be called from any thread; `changed` is emitted in the caller's thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The application's own store ("defaults.json" in the config folder), made on first use.
    static UserDefaults& standard();
    static QString standardFilePath();

    const QString& filePath() const { return m_filePath; }

    // Stored or registered.
    bool contains(const QString& key) const;
    // The stored (or registered) value in its own type; invalid when absent.
    QVariant value(const QString& key) const;
    // Keys that hold a stored value (registered defaults not included), sorted.
    QStringList storedKeys() const;

    // A string value; numbers are given as their text. Nothing for other types or no value.
    std::optional<QString> string(const QString& key) const;
    // False when absent. Numbers count as true when non-zero; the strings "true", "yes" and
    // "1" (any case) count as true.
    bool boolValue(const QString& key) const;
    // 0 when absent or not a number (a numeric string is read); doubles are truncated.
    qint64 integer(const QString& key) const;
    // 0 when absent or not a number (a numeric string is read).
    double doubleValue(const QString& key) const;
    // A data value only (a string is not data).
    std::optional<QByteArray> data(const QString& key) const;
    // A list whose members are all strings.
    std::optional<QStringList> stringList(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setData(const QString& key, const QByteArray& value);
    void setStringList(const QString& key, const QStringList& value);
    // Any of the supported types (QString, bool, integer types, double, QByteArray,
    // QStringList); an invalid or unsupported variant removes the key.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Values answered for keys that hold nothing stored. Kept in memory only.
    void registerDefaults(const QVariantMap& defaults);

signals:
    // The stored value of `key` was set to a different value or removed.
    void changed(const QString& key);

private:
    void load();
    bool persistLocked() const;
    QVariant lookupLocked(const QString& key) const;

    const QString m_filePath;
    mutable QMutex m_mutex;
    std::map<QString, QVariant> m_values;
    std::map<QString, QVariant> m_registered;
};

} // namespace velmor::platform
