#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// One enablement record: whether a catalogue model is switched on for its user.
struct ModelEnable {
    std::optional<QString> enableID;
    std::optional<QString> userID;
    QString baseModelID;
    std::optional<QString> baseModelName;
    std::optional<QString> baseModelDescription;
    bool isEnabled = true;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // The record's ID, or else the model it is about: a user has at most one record per model,
    // so lists keyed by this keep their rows across reloads.
    QString id() const { return enableID.value_or(baseModelID); }

    bool operator==(const ModelEnable&) const = default;
};

} // namespace velmor
