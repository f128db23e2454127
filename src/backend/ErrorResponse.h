#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// The service's plain error body: {"detail": text}.
struct ErrorResponse {
    QString detail;

    // Nothing unless the body is a JSON object whose "detail" is a text.
    static std::optional<ErrorResponse> fromJson(const QByteArray& body)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        const QJsonValue detail = document.object().value(QLatin1String("detail"));
        if (!detail.isString())
            return std::nullopt;
        return ErrorResponse{detail.toString()};
    }
};

} // namespace velmor
