#pragma once

#include "features/models/data/ModelConfigParamsDTO.h"
#include "features/models/domain/ModelConfig.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// Body of POST "/models/configs".
struct ModelConfigCreateRequest {
    std::optional<QString> base_model_id;
    std::optional<QString> base_model_name;
    std::optional<QString> base_model_description;
    QString name;
    std::optional<QString> description;
    ModelConfigParamsDTO params;
    bool is_active = true;

    QJsonObject toJson() const;
};

// Body of PUT "/models/configs/<id>": only the fields that change; "params" is always whole.
struct ModelConfigUpdateRequest {
    std::optional<QString> base_model_id;
    std::optional<QString> base_model_name;
    std::optional<QString> base_model_description;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<ModelConfigParamsDTO> params;
    std::optional<bool> is_active;

    QJsonObject toJson() const;
};

// A configuration record as the service returns it.
struct ModelConfigResponse {
    QString config_id;
    QString user_id;
    QString base_model_id;
    QString base_model_name;
    std::optional<QString> base_model_description;
    QString name;
    std::optional<QString> description;
    ModelConfigParamsDTO params;
    bool is_active = false;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static ModelConfigResponse fromJson(const QJsonObject& object);
    // The configuration; the record named "__enabled__" gets the scope `enabled`.
    ModelConfig toDomain() const;
};

} // namespace velmor
