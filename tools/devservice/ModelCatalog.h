#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmor::devservice {

// One saved configuration of one user.
struct ModelConfigRecord {
    QString configId;
    QString userId;
    QString baseModelId;
    QString baseModelName;
    std::optional<QString> baseModelDescription;
    QString name;
    std::optional<QString> description;
    QJsonObject params; // kept as sent, unknown keys included
    bool isActive = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
};

// One enablement record: whether a catalogue model is switched on for its user. One per model.
struct ModelEnableRecord {
    QString enableId;
    QString userId;
    QString baseModelId;
    QString baseModelName;
    std::optional<QString> baseModelDescription;
    bool isEnabled = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    QJsonObject toJson() const;
};

// The model catalogue of the stand-in service (the same for every user) and each user's
// configurations and enablements, in memory.
//
// The catalogue spans several providers, with reasoning-effort and verbosity options on some
// models, one model that the catalogue marks inactive, and usage policies of every kind. A user
// starts with one saved configuration and one model switched off, so a fresh sign-in already
// shows every state the model picker knows.
class ModelCatalog {
public:
    ModelCatalog();

    // Catalogue items as "/models/sync" lists them.
    const QList<QJsonObject>& models() const { return m_models; }
    // The catalogue item with this ID, if any.
    std::optional<QJsonObject> model(const QString& modelId) const;

    struct UserModels {
        QList<ModelConfigRecord> configs;
        QList<ModelEnableRecord> enables;
        QDateTime changedAt; // the user's synchronisation version
    };
    // The user's records, seeded on first use.
    UserModels& forUser(const QString& userId);

    // The body of GET "/models/sync" for the user.
    QJsonObject syncBody(const QString& userId);

    static QString timestamp(const QDateTime& dateTime); // "2025-03-01T08:30:00.250Z"
    static QString newId();

private:
    QList<QJsonObject> m_models;
    QDateTime m_catalogVersion;
    QHash<QString, UserModels> m_users;
};

} // namespace velmor::devservice
