#include "backend/Token.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace velmor {

namespace {

const QString accessTokenKey = QStringLiteral("access_token");
const QString refreshTokenKey = QStringLiteral("refresh_token");
const QString tokenTypeKey = QStringLiteral("token_type");
const QString userIDKey = QStringLiteral("user_id");

} // namespace

std::optional<Token> Token::fromJson(const QJsonObject& object)
{
    const QJsonValue access = object.value(accessTokenKey);
    const QJsonValue refresh = object.value(refreshTokenKey);
    const QJsonValue type = object.value(tokenTypeKey);
    const QJsonValue user = object.value(userIDKey);
    if (!access.isString() || !refresh.isString() || !type.isString() || !user.isString())
        return std::nullopt;
    return Token{access.toString(), refresh.toString(), type.toString(), user.toString()};
}

std::optional<Token> Token::decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

QJsonObject Token::toJson() const
{
    return QJsonObject{
        {accessTokenKey, accessToken},
        {refreshTokenKey, refreshToken},
        {tokenTypeKey, tokenType},
        {userIDKey, userID},
    };
}

QByteArray Token::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace velmor
