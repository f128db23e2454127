#pragma once

#include "backend/AnyCodable.h"
#include "features/models/domain/ModelConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace velmor {

// The service's parameter object of a configuration (snake_case keys). Keys without a field of
// their own are kept, value for value, in `additionalFields`, so what the service sent beyond
// the known keys survives every round trip. The local store keeps this form as JSON text.
struct ModelConfigParamsDTO {
    std::optional<QString> inference_strength;
    std::optional<QString> verbosity;
    std::optional<float> temperature;
    std::optional<float> top_p;
    std::optional<float> frequency_penalty;
    std::optional<float> presence_penalty;
    std::optional<QString> system_prompt;
    std::optional<QString> style;
    std::optional<QString> tone;
    std::optional<AnyCodable::Object> extras;
    std::optional<AnyCodable::Object> additionalFields; // absent when the object has no other key

    // The ten keys with a field of their own.
    static const QSet<QString>& knownKeys();

    // A known key of another JSON type fails the whole object (DecodingError).
    static ModelConfigParamsDTO fromJson(const QJsonObject& object);
    // Known fields first; an additional entry never overrides a known key, present or not.
    QJsonObject toJson() const;
    // Compact UTF-8 JSON text, the stored form.
    QByteArray toJsonText() const;

    ModelConfigParams toDomain() const;

    bool operator==(const ModelConfigParamsDTO&) const = default;
};

// The same eleven values in the service's form.
ModelConfigParamsDTO toDTO(const ModelConfigParams& params);

} // namespace velmor
