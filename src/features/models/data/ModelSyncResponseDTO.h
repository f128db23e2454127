#pragma once

#include "backend/AnyCodable.h"
#include "features/models/data/ModelConfigRequests.h"
#include "features/models/data/ModelEnableRequests.h"
#include "features/models/domain/Model.h"
#include "features/models/domain/ModelSyncSnapshot.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// A catalogue model's usage policy on the wire.
struct UsagePolicyResponse {
    UsagePolicyType type = UsagePolicyType::free();
    std::optional<AnyCodable::Object> details;

    static UsagePolicyResponse fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// One catalogue model on the wire. Four keys are camelCase ("supportedFeatures",
// "reasoningEffort", "sortOrder", "regionAvailable"); the rest snake_case.
struct ModelListItemResponse {
    QString model_id;
    QString name;
    QString provider;
    UsagePolicyResponse usage_policy;
    std::optional<QStringList> supportedFeatures;
    std::optional<QStringList> reasoningEffort;
    std::optional<QStringList> verbosity;
    std::optional<QString> description;
    std::optional<qint64> sortOrder;
    bool is_active = false;
    std::optional<QString> type;
    std::optional<QString> global_version;
    std::optional<QStringList> regionAvailable;
    std::optional<QMap<QString, QString>> tips;
    std::optional<QString> updated_at;

    static ModelListItemResponse fromJson(const QJsonObject& object);
    Model toDomain() const;
};

// The body of GET "/models/sync". Every key is required; one bad value fails the whole body.
struct ModelSyncResponseDTO {
    QString syncVersion;
    bool modelsComplete = false;
    bool configurationsComplete = false;
    bool enablementsComplete = false;
    QList<ModelListItemResponse> models;
    QList<ModelConfigResponse> configurations;
    QList<ModelEnableResponse> enablements;

    static ModelSyncResponseDTO fromJson(const QJsonObject& object);
    // Every record converted, in body order; nothing dropped. Never fails.
    ModelSyncSnapshot toSnapshot() const;
};

// A catalogue timestamp: internet date-time with or without a fraction, with a zone. Text
// without a zone is no date here.
std::optional<QDateTime> parseCatalogTimestamp(const QString& text);

} // namespace velmor
