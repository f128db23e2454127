#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// The stored form of a session: what TokenStorage keeps in the secret store.
struct Token {
    QString accessToken;  // "access_token"
    QString refreshToken; // "refresh_token"
    QString tokenType;    // "token_type", kept as the service reported it
    QString userID;       // "user_id"

    // All four members are required strings; other members are ignored.
    static std::optional<Token> fromJson(const QJsonObject& object);
    static std::optional<Token> decode(const QByteArray& json);
    QJsonObject toJson() const;
    // Compact JSON with exactly the four members.
    QByteArray encode() const;

    bool operator==(const Token&) const = default;
};

} // namespace velmor
