#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// One remembered model choice of a user, kept only on this machine.
struct RecentModelSelection {
    QString localID;
    QString userID;
    QString combinationKey;
    QString baseModelID;
    QString baseModelNameSnapshot;
    std::optional<QString> baseModelDescriptionSnapshot;
    std::optional<QString> sourceConfigurationID;
    std::optional<QString> reasoningEffort;
    std::optional<QString> verbosity;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> lastUsedAt;

    const QString& id() const { return localID; }

    bool operator==(const RecentModelSelection&) const = default;
};

// What the model picker hands over to record a choice.
struct RecordRecentModelSelectionInput {
    QString userID;
    QString baseModelID;
    QString baseModelName;
    std::optional<QString> baseModelDescription;
    std::optional<QString> sourceConfigurationID;
    std::optional<QString> reasoningEffort;
    std::optional<QString> verbosity;
};

} // namespace velmor
