#include "features/models/data/ModelSyncResponseDTO.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

namespace velmor {

std::optional<QDateTime> parseCatalogTimestamp(const QString& text)
{
    return parseServerDate(text, false);
}

UsagePolicyResponse UsagePolicyResponse::fromJson(const QJsonObject& object)
{
    const UsagePolicy policy = UsagePolicy::fromJson(object);
    return UsagePolicyResponse {policy.type, policy.details};
}

QJsonObject UsagePolicyResponse::toJson() const
{
    return UsagePolicy {type, details}.toJson();
}

ModelListItemResponse ModelListItemResponse::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    ModelListItemResponse r;
    r.model_id = d.requiredString("model_id");
    r.name = d.requiredString("name");
    r.provider = d.requiredString("provider");
    r.usage_policy = d.decode<UsagePolicyResponse>("usage_policy");
    r.supportedFeatures = d.decodeIfPresent<QStringList>("supportedFeatures");
    r.reasoningEffort = d.decodeIfPresent<QStringList>("reasoningEffort");
    r.verbosity = d.decodeIfPresent<QStringList>("verbosity");
    r.description = d.optionalString("description");
    r.sortOrder = d.optionalInt<qint64>("sortOrder");
    r.is_active = d.requiredBool("is_active");
    r.type = d.optionalString("type");
    r.global_version = d.optionalString("global_version");
    r.regionAvailable = d.decodeIfPresent<QStringList>("regionAvailable");
    if (const auto tips = d.decodeIfPresent<std::map<QString, QString>>("tips"))
        r.tips = QMap<QString, QString>(*tips);
    r.updated_at = d.optionalString("updated_at");
    return r;
}

Model ModelListItemResponse::toDomain() const
{
    Model model;
    model.modelID = model_id;
    model.name = name;
    model.provider = provider;
    model.usagePolicy = UsagePolicy {usage_policy.type, usage_policy.details};
    model.supportedFeatures = supportedFeatures.value_or(QStringList());
    model.reasoningEffort = reasoningEffort;
    model.verbosity = verbosity;
    model.description = description;
    model.sortOrder = sortOrder;
    model.isActive = is_active;
    model.type = type;
    model.regionAvailable = regionAvailable;
    model.tips = tips;
    model.globalVersion = global_version;
    if (updated_at && !updated_at->isEmpty())
        model.updatedAt = parseCatalogTimestamp(*updated_at);
    return model;
}

ModelSyncResponseDTO ModelSyncResponseDTO::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    ModelSyncResponseDTO r;
    r.syncVersion = d.requiredString("sync_version");
    r.modelsComplete = d.requiredBool("models_complete");
    r.configurationsComplete = d.requiredBool("configurations_complete");
    r.enablementsComplete = d.requiredBool("enablements_complete");
    r.models = d.requiredArray<ModelListItemResponse>("models");
    r.configurations = d.requiredArray<ModelConfigResponse>("configurations");
    r.enablements = d.requiredArray<ModelEnableResponse>("enablements");
    return r;
}

ModelSyncSnapshot ModelSyncResponseDTO::toSnapshot() const
{
    ModelSyncSnapshot snapshot;
    snapshot.syncVersion = syncVersion;
    snapshot.serverTime = parseCatalogTimestamp(syncVersion);
    snapshot.modelsComplete = modelsComplete;
    snapshot.configurationsComplete = configurationsComplete;
    snapshot.enablementsComplete = enablementsComplete;
    snapshot.models.reserve(models.size());
    for (const ModelListItemResponse& item : models)
        snapshot.models.append(item.toDomain());
    snapshot.configurations.reserve(configurations.size());
    for (const ModelConfigResponse& record : configurations)
        snapshot.configurations.append(record.toDomain());
    snapshot.enablements.reserve(enablements.size());
    for (const ModelEnableResponse& record : enablements)
        snapshot.enablements.append(record.toDomain());
    return snapshot;
}

} // namespace velmor
