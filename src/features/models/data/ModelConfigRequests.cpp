#include "features/models/data/ModelConfigRequests.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

namespace velmor {

QJsonObject ModelConfigCreateRequest::toJson() const
{
    JsonWriter w;
    w.set("base_model_id", base_model_id);
    w.set("base_model_name", base_model_name);
    w.set("base_model_description", base_model_description);
    w.set("name", name);
    w.set("description", description);
    w.set("params", params.toJson());
    w.set("is_active", is_active);
    return std::move(w).object();
}

QJsonObject ModelConfigUpdateRequest::toJson() const
{
    JsonWriter w;
    w.set("base_model_id", base_model_id);
    w.set("base_model_name", base_model_name);
    w.set("base_model_description", base_model_description);
    w.set("name", name);
    w.set("description", description);
    if (params)
        w.set("params", params->toJson());
    w.set("is_active", is_active);
    return std::move(w).object();
}

ModelConfigResponse ModelConfigResponse::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    ModelConfigResponse r;
    r.config_id = d.requiredString("config_id");
    r.user_id = d.requiredString("user_id");
    r.base_model_id = d.requiredString("base_model_id");
    r.base_model_name = d.requiredString("base_model_name");
    r.base_model_description = d.optionalString("base_model_description");
    r.name = d.requiredString("name");
    r.description = d.optionalString("description");
    r.params = d.decode<ModelConfigParamsDTO>("params");
    r.is_active = d.requiredBool("is_active");
    r.created_at = d.optionalString("created_at");
    r.updated_at = d.optionalString("updated_at");
    return r;
}

ModelConfig ModelConfigResponse::toDomain() const
{
    ModelConfig config;
    config.configID = config_id;
    config.userID = user_id;
    config.baseModelID = base_model_id;
    config.baseModelName = base_model_name;
    config.baseModelDescription = base_model_description;
    config.name = name;
    config.description = description;
    config.params = params.toDomain();
    config.isActive = is_active;
    config.createdAt = parseServerDate(created_at, true);
    config.updatedAt = parseServerDate(updated_at, true);
    if (name == QLatin1String("__enabled__"))
        config.storageScope = ModelConfigStorageScope::enabled;
    else
        config.storageScope = is_active ? ModelConfigStorageScope::remotePinned : ModelConfigStorageScope::remoteInactive;
    return config;
}

} // namespace velmor
