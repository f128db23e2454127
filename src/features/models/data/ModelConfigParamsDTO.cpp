#include "features/models/data/ModelConfigParamsDTO.h"

#include "backend/JSONDecoding.h"

#include <QJsonDocument>

namespace velmor {

const QSet<QString>& ModelConfigParamsDTO::knownKeys()
{
    static const QSet<QString> keys {
        QStringLiteral("inference_strength"), QStringLiteral("verbosity"),     QStringLiteral("temperature"),
        QStringLiteral("top_p"),              QStringLiteral("frequency_penalty"), QStringLiteral("presence_penalty"),
        QStringLiteral("system_prompt"),      QStringLiteral("style"),         QStringLiteral("tone"),
        QStringLiteral("extras"),
    };
    return keys;
}

ModelConfigParamsDTO ModelConfigParamsDTO::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    ModelConfigParamsDTO dto;
    dto.inference_strength = d.optionalString("inference_strength");
    dto.verbosity = d.optionalString("verbosity");
    dto.temperature = decodeFloatIfPresent(d, "temperature");
    dto.top_p = decodeFloatIfPresent(d, "top_p");
    dto.frequency_penalty = decodeFloatIfPresent(d, "frequency_penalty");
    dto.presence_penalty = decodeFloatIfPresent(d, "presence_penalty");
    dto.system_prompt = d.optionalString("system_prompt");
    dto.style = d.optionalString("style");
    dto.tone = d.optionalString("tone");
    if (const auto extras = d.optionalObject("extras"))
        dto.extras = AnyCodable::objectFromJson(*extras);

    AnyCodable::Object additional;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!knownKeys().contains(it.key()))
            additional.emplace(it.key(), AnyCodable::fromJson(it.value()));
    }
    if (!additional.empty())
        dto.additionalFields = std::move(additional);
    return dto;
}

QJsonObject ModelConfigParamsDTO::toJson() const
{
    JsonWriter w;
    w.set("inference_strength", inference_strength);
    w.set("verbosity", verbosity);
    if (temperature)
        w.set("temperature", jsonNumberFromFloat(*temperature));
    if (top_p)
        w.set("top_p", jsonNumberFromFloat(*top_p));
    if (frequency_penalty)
        w.set("frequency_penalty", jsonNumberFromFloat(*frequency_penalty));
    if (presence_penalty)
        w.set("presence_penalty", jsonNumberFromFloat(*presence_penalty));
    w.set("system_prompt", system_prompt);
    w.set("style", style);
    w.set("tone", tone);
    if (extras)
        w.set("extras", AnyCodable::toJson(*extras));
    QJsonObject object = std::move(w).object();
    if (additionalFields) {
        for (const auto& [key, value] : *additionalFields) {
            if (!knownKeys().contains(key))
                object.insert(key, value.toJson());
        }
    }
    return object;
}

QByteArray ModelConfigParamsDTO::toJsonText() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

ModelConfigParams ModelConfigParamsDTO::toDomain() const
{
    return ModelConfigParams {inference_strength, verbosity, temperature, top_p,  frequency_penalty, presence_penalty,
                              system_prompt,      style,     tone,        extras, additionalFields};
}

ModelConfigParamsDTO toDTO(const ModelConfigParams& params)
{
    return ModelConfigParamsDTO {params.inferenceStrength, params.verbosity,    params.temperature,
                                 params.topP,              params.frequencyPenalty, params.presencePenalty,
                                 params.systemPrompt,      params.style,        params.tone,
                                 params.extras,            params.additionalFields};
}

} // namespace velmor
