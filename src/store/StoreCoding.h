#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace velmor {

// How attribute values are kept in the store's columns, one rule per attribute type, used by
// every reader and writer so that a value always comes back as it went in:
// - date: INTEGER, milliseconds since 1970-01-01T00:00:00Z (exact for QDateTime, ordered and
//   compared as numbers by the indexes);
// - Boolean: INTEGER 0 or 1;
// - text: TEXT; binary data: BLOB;
// - array of text, dictionary of text to text: TEXT holding the JSON array or object.
// An absent value is SQL NULL. The `to…` readers take what a statement returned.
class StoreCoding {
public:
    static QVariant fromDate(const std::optional<QDateTime>& date);
    static std::optional<QDateTime> toDate(const QVariant& value);

    static QVariant fromBool(bool value);
    static bool toBool(const QVariant& value);

    static QVariant fromText(const std::optional<QString>& text);
    static std::optional<QString> toText(const QVariant& value);

    static QVariant fromData(const std::optional<QByteArray>& data);
    static std::optional<QByteArray> toData(const QVariant& value);

    static QVariant fromTextArray(const std::optional<QStringList>& array);
    // Throws `StoreError` when the stored text is not a JSON array of strings.
    static std::optional<QStringList> toTextArray(const QVariant& value);

    static QVariant fromTextDictionary(const std::optional<QMap<QString, QString>>& dictionary);
    // Throws `StoreError` when the stored text is not a JSON object of strings.
    static std::optional<QMap<QString, QString>> toTextDictionary(const QVariant& value);
};

} // namespace velmor
