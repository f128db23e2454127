#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// Request bodies of the account endpoints. Written only; every absent optional field is left out
// of the object, never written as null. Values go out exactly as given (tidying is the
// repository's business).

struct LoginRequestDTO {
    QString usernameOrEmail;
    QString password;
    std::optional<QString> language;
    std::optional<QString> country;
    std::optional<QString> timeZone;

    QJsonObject toJson() const;
};

struct RegisterRequestDTO {
    QString username;
    QString email;
    QString password;
    std::optional<QString> language;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    std::optional<QString> invitationCode;

    QJsonObject toJson() const;
};

struct GoogleLoginRequestDTO {
    QString idToken;
    std::optional<QString> username;
    std::optional<QString> language;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    std::optional<QString> source;
    std::optional<QString> invitationCode;

    QJsonObject toJson() const;
};

struct RefreshTokenRequestDTO {
    QString refreshToken;

    QJsonObject toJson() const;
};

struct ForgotPasswordRequestDTO {
    QString email;

    QJsonObject toJson() const;
};

struct ChangePasswordRequestDTO {
    QString oldPassword;
    QString newPassword;

    QJsonObject toJson() const;
};

// Names only the fields that change; with none it is the empty object.
struct UserProfileUpdateRequestDTO {
    std::optional<QString> fullName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarURL;
    std::optional<QString> bio;
    std::optional<QString> phoneNumber;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    std::optional<QString> language;

    QJsonObject toJson() const;
};

} // namespace velmor
