#include "features/models/data/ModelEnableRequests.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

namespace velmor {

ModelEnableCreateRequest ModelEnableCreateRequest::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    return ModelEnableCreateRequest {d.optionalString("base_model_id"), d.optionalString("base_model_name"),
                                     d.optionalString("base_model_description"), d.requiredBool("is_enabled")};
}

QJsonObject ModelEnableCreateRequest::toJson() const
{
    JsonWriter w;
    w.set("base_model_id", base_model_id);
    w.set("base_model_name", base_model_name);
    w.set("base_model_description", base_model_description);
    w.set("is_enabled", is_enabled);
    return std::move(w).object();
}

ModelEnableUpdateRequest ModelEnableUpdateRequest::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    return ModelEnableUpdateRequest {d.optionalString("base_model_id"), d.optionalString("base_model_name"),
                                     d.optionalString("base_model_description"), d.optionalBool("is_enabled")};
}

QJsonObject ModelEnableUpdateRequest::toJson() const
{
    JsonWriter w;
    w.set("base_model_id", base_model_id);
    w.set("base_model_name", base_model_name);
    w.set("base_model_description", base_model_description);
    w.set("is_enabled", is_enabled);
    return std::move(w).object();
}

ModelEnableResponse ModelEnableResponse::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    ModelEnableResponse r;
    r.enable_id = d.requiredString("enable_id");
    r.user_id = d.optionalString("user_id");
    r.base_model_id = d.requiredString("base_model_id");
    r.base_model_name = d.optionalString("base_model_name");
    r.base_model_description = d.optionalString("base_model_description");
    r.is_enabled = d.requiredBool("is_enabled");
    r.created_at = d.optionalString("created_at");
    r.updated_at = d.optionalString("updated_at");
    return r;
}

QJsonObject ModelEnableResponse::toJson() const
{
    JsonWriter w;
    w.set("enable_id", enable_id);
    w.set("user_id", user_id);
    w.set("base_model_id", base_model_id);
    w.set("base_model_name", base_model_name);
    w.set("base_model_description", base_model_description);
    w.set("is_enabled", is_enabled);
    w.set("created_at", created_at);
    w.set("updated_at", updated_at);
    return std::move(w).object();
}

ModelEnable ModelEnableResponse::toDomain() const
{
    ModelEnable enable;
    enable.enableID = enable_id;
    enable.userID = user_id;
    enable.baseModelID = base_model_id;
    enable.baseModelName = base_model_name;
    enable.baseModelDescription = base_model_description;
    enable.isEnabled = is_enabled;
    enable.createdAt = parseServerDate(created_at, true);
    enable.updatedAt = parseServerDate(updated_at, true);
    return enable;
}

} // namespace velmor
