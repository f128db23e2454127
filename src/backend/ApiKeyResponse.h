#pragma once

#include "backend/JSONDecoding.h"

#include <QJsonObject>
#include <QString>

namespace velmor {

// The answer to creating an API key: {"api_key": text}.
struct ApiKeyResponse {
    QString apiKey;

    // Throws DecodingError when "api_key" is missing or not a text.
    static ApiKeyResponse fromJson(const QJsonObject& object)
    {
        return ApiKeyResponse{JsonDecoder(object).requiredString("api_key")};
    }
    QJsonObject toJson() const { return QJsonObject{{QStringLiteral("api_key"), apiKey}}; }

    bool operator==(const ApiKeyResponse&) const = default;
};

} // namespace velmor
