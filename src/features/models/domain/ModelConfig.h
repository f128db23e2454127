#pragma once

#include "backend/AnyCodable.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmor {

// The generation parameters saved with a configuration, in the client's own (camelCase) JSON
// form. The service's snake_case parameter object is `ModelConfigParamsDTO`.
struct ModelConfigParams {
    std::optional<QString> inferenceStrength;
    std::optional<QString> verbosity;
    std::optional<float> temperature;
    std::optional<float> topP;
    std::optional<float> frequencyPenalty;
    std::optional<float> presencePenalty;
    std::optional<QString> systemPrompt;
    std::optional<QString> style;
    std::optional<QString> tone;
    std::optional<AnyCodable::Object> extras;
    std::optional<AnyCodable::Object> additionalFields;

    // Every key may be missing or null; a present one must have its type.
    static ModelConfigParams fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    bool operator==(const ModelConfigParams&) const = default;
};

// Where a configuration record stands; coded as its case name.
enum class ModelConfigStorageScope { remotePinned, remoteInactive, localRecent, enabled };

QString toString(ModelConfigStorageScope scope);
// Nothing for a string that is not one of the four names.
std::optional<ModelConfigStorageScope> modelConfigStorageScopeFromString(const QString& text);

// A named set of parameters that a user keeps for one base model.
struct ModelConfig {
    QString configID;
    QString userID;
    QString baseModelID;
    QString baseModelName;
    std::optional<QString> baseModelDescription;
    QString name;
    std::optional<QString> description;
    ModelConfigParams params;
    bool isActive = false;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    ModelConfigStorageScope storageScope = ModelConfigStorageScope::remoteInactive;

    const QString& id() const { return configID; }

    bool operator==(const ModelConfig&) const = default;
};

class JsonDecoder;

// A 32-bit parameter read from a JSON number: missing or null gives nothing; another JSON type,
// or a number beyond the range of a float, fails (DecodingError, naming the key and "Float").
std::optional<float> decodeFloatIfPresent(const JsonDecoder& decoder, QAnyStringView key);

// A 32-bit parameter as a JSON number written with its shortest decimal spelling, so 0.7f goes
// out as 0.7 and not as the nearest double of the float (0.699999988079071).
QJsonValue jsonNumberFromFloat(float value);

} // namespace velmor
