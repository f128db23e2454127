#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// A change to the user's model set that was refused before anything was sent. The ID concerned
// travels with the error but is not part of its text.
class ModelManagementError : public Error {
public:
    enum class Kind { unavailableModel, unavailableConfiguration, cannotActivateUnavailableConfiguration, invalidUserID };

    static ModelManagementError unavailableModel(QString modelID)
    {
        return ModelManagementError(Kind::unavailableModel, std::move(modelID));
    }
    static ModelManagementError unavailableConfiguration(QString configID)
    {
        return ModelManagementError(Kind::unavailableConfiguration, std::move(configID));
    }
    static ModelManagementError cannotActivateUnavailableConfiguration(QString configID)
    {
        return ModelManagementError(Kind::cannotActivateUnavailableConfiguration, std::move(configID));
    }
    static ModelManagementError invalidUserID() { return ModelManagementError(Kind::invalidUserID, {}); }

    Kind kind() const { return m_kind; }
    // The model or configuration ID; empty for `invalidUserID`.
    const QString& identifier() const { return m_identifier; }
    QString errorDescription() const;
    QString localizedDescription() const override { return errorDescription(); }

    bool operator==(const ModelManagementError& other) const { return m_kind == other.m_kind && m_identifier == other.m_identifier; }

private:
    ModelManagementError(Kind kind, QString identifier) : m_kind(kind), m_identifier(std::move(identifier)) {}

    Kind m_kind;
    QString m_identifier;
};

} // namespace velmor
