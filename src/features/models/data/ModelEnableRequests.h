#pragma once

#include "features/models/domain/ModelEnable.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// Body of POST "/models/enables".
struct ModelEnableCreateRequest {
    std::optional<QString> base_model_id;
    std::optional<QString> base_model_name;
    std::optional<QString> base_model_description;
    bool is_enabled = true;

    static ModelEnableCreateRequest fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// Body of PUT "/models/enables/<id>": only the fields that change.
struct ModelEnableUpdateRequest {
    std::optional<QString> base_model_id;
    std::optional<QString> base_model_name;
    std::optional<QString> base_model_description;
    std::optional<bool> is_enabled;

    static ModelEnableUpdateRequest fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};

// An enablement record as the service returns it.
struct ModelEnableResponse {
    QString enable_id;
    std::optional<QString> user_id;
    QString base_model_id;
    std::optional<QString> base_model_name;
    std::optional<QString> base_model_description;
    bool is_enabled = true;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static ModelEnableResponse fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    ModelEnable toDomain() const;
};

} // namespace velmor
