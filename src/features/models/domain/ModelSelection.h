#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// The chat's last model choice as kept in the user defaults under "LastSelectedModelData"
// (the chosen model's ID alone goes under "LastSelectedModelID").
struct ModelSelection {
    QString modelID;
    std::optional<QString> selectreasoningEffort;
    std::optional<QString> selectVerbosity;

    static QString defaultsKey() { return QStringLiteral("LastSelectedModelData"); }
    static QString modelIDDefaultsKey() { return QStringLiteral("LastSelectedModelID"); }

    // "modelID" required; the options may be missing or null. Throws DecodingError.
    static ModelSelection fromJson(const QJsonObject& object);
    static ModelSelection fromJsonText(const QByteArray& text);
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    bool operator==(const ModelSelection&) const = default;
};

} // namespace velmor
