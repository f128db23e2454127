#include "features/models/domain/ModelConfig.h"

#include "backend/JSONDecoding.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>

namespace velmor {

namespace {

std::optional<AnyCodable::Object> optionalAnyObject(const JsonDecoder& d, QAnyStringView key)
{
    if (const auto object = d.optionalObject(key))
        return AnyCodable::objectFromJson(*object);
    return std::nullopt;
}

} // namespace

std::optional<float> decodeFloatIfPresent(const JsonDecoder& decoder, QAnyStringView key)
{
    // The kind check (and its error) is the decoder's; the range check is ours, since a double
    // beyond the float range would otherwise turn into an infinity.
    if (!decoder.decodeIfPresent<float>(key))
        return std::nullopt;
    const double wide = decoder.value(key).toDouble();
    if (std::fabs(wide) > double(std::numeric_limits<float>::max())) {
        DecodingError error = DecodingError::typeMismatch(QLatin1StringView("Float"));
        error.prependKey(key);
        throw error;
    }
    return static_cast<float>(wide);
}

QJsonValue jsonNumberFromFloat(float value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return static_cast<double>(value);
    return std::strtod(std::string(buffer, end).c_str(), nullptr);
}

ModelConfigParams ModelConfigParams::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    ModelConfigParams params;
    params.inferenceStrength = d.optionalString("inferenceStrength");
    params.verbosity = d.optionalString("verbosity");
    params.temperature = decodeFloatIfPresent(d, "temperature");
    params.topP = decodeFloatIfPresent(d, "topP");
    params.frequencyPenalty = decodeFloatIfPresent(d, "frequencyPenalty");
    params.presencePenalty = decodeFloatIfPresent(d, "presencePenalty");
    params.systemPrompt = d.optionalString("systemPrompt");
    params.style = d.optionalString("style");
    params.tone = d.optionalString("tone");
    params.extras = optionalAnyObject(d, "extras");
    params.additionalFields = optionalAnyObject(d, "additionalFields");
    return params;
}

QJsonObject ModelConfigParams::toJson() const
{
    JsonWriter w;
    w.set("inferenceStrength", inferenceStrength);
    w.set("verbosity", verbosity);
    if (temperature)
        w.set("temperature", jsonNumberFromFloat(*temperature));
    if (topP)
        w.set("topP", jsonNumberFromFloat(*topP));
    if (frequencyPenalty)
        w.set("frequencyPenalty", jsonNumberFromFloat(*frequencyPenalty));
    if (presencePenalty)
        w.set("presencePenalty", jsonNumberFromFloat(*presencePenalty));
    w.set("systemPrompt", systemPrompt);
    w.set("style", style);
    w.set("tone", tone);
    if (extras)
        w.set("extras", AnyCodable::toJson(*extras));
    if (additionalFields)
        w.set("additionalFields", AnyCodable::toJson(*additionalFields));
    return std::move(w).object();
}

QString toString(ModelConfigStorageScope scope)
{
    switch (scope) {
    case ModelConfigStorageScope::remotePinned: return QStringLiteral("remotePinned");
    case ModelConfigStorageScope::remoteInactive: return QStringLiteral("remoteInactive");
    case ModelConfigStorageScope::localRecent: return QStringLiteral("localRecent");
    case ModelConfigStorageScope::enabled: return QStringLiteral("enabled");
    }
    return {};
}

std::optional<ModelConfigStorageScope> modelConfigStorageScopeFromString(const QString& text)
{
    for (const auto scope : {ModelConfigStorageScope::remotePinned, ModelConfigStorageScope::remoteInactive,
                             ModelConfigStorageScope::localRecent, ModelConfigStorageScope::enabled}) {
        if (toString(scope) == text)
            return scope;
    }
    return std::nullopt;
}

} // namespace velmor
