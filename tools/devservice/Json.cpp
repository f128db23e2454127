#include "Json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace velmor::devservice {

QHttpServerResponse jsonResponse(const QJsonObject& body, Status status)
{
    return QHttpServerResponse(body, status);
}

QHttpServerResponse errorResponse(Status status, const QString& detail)
{
    QHttpServerResponse response(QJsonObject{{QStringLiteral("detail"), detail}}, status);
    if (status == Status::Unauthorized)
        response.setHeader("WWW-Authenticate", "Bearer");
    return response;
}

QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QHttpServerResponse reloginResponse(const QString& code, const QString& message)
{
    const QJsonObject detail{
        {QStringLiteral("relogin"), true},
        {QStringLiteral("code"), code},
        {QStringLiteral("message"), message},
    };
    QHttpServerResponse response(QJsonObject{{QStringLiteral("detail"), detail}}, Status::Unauthorized);
    response.setHeader("WWW-Authenticate", "Bearer");
    return response;
}

JsonBody JsonBody::parse(const QByteArray& bytes)
{
    JsonBody body;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        body.fail(QStringLiteral("The request body must be a JSON object."));
    else
        body.m_object = document.object();
    return body;
}

QString JsonBody::required(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        fail(QStringLiteral("Field \"%1\" is required.").arg(key));
        return {};
    }
    if (!value.isString()) {
        fail(QStringLiteral("Field \"%1\" must be a string.").arg(key));
        return {};
    }
    if (value.toString().trimmed().isEmpty()) {
        fail(QStringLiteral("Field \"%1\" must not be empty.").arg(key));
        return {};
    }
    return value.toString();
}

std::optional<QString> JsonBody::optional(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        fail(QStringLiteral("Field \"%1\" must be a string.").arg(key));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QString> JsonBody::tidied(const QString& key)
{
    std::optional<QString> text = optional(key);
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<bool> JsonBody::flag(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool()) {
        fail(QStringLiteral("Field \"%1\" must be true or false.").arg(key));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<qint64> JsonBody::integer(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // 2^63 is exactly representable; anything from there on does not fit.
    constexpr double limit = 9223372036854775808.0;
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || number >= limit || number < -limit) {
        fail(QStringLiteral("Field \"%1\" must be a whole number.").arg(key));
        return std::nullopt;
    }
    return value.toInteger();
}

void JsonBody::fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
}

} // namespace velmor::devservice
