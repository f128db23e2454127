#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// Response bodies of the account endpoints. Read only, strictly: unknown keys are ignored, a
// missing or null optional field is absent, a missing or null required field or any value of
// the wrong JSON kind fails the read with a DecodingError naming the key path. Nothing is
// trimmed or defaulted here.

// The answer of registration, both sign-ins and the refresh.
struct AuthSessionDTO {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    QString userID;

    static AuthSessionDTO fromJson(const QJsonObject& object);
};

struct UserProfileDTO {
    std::optional<QString> fullName;
    std::optional<QString> firstName;
    std::optional<QString> familyName;
    std::optional<QString> lastName; // the family name under its other key
    std::optional<QString> avatarURL;
    std::optional<QString> bio;
    std::optional<QString> phoneNumber;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    std::optional<QString> language;
    std::optional<QString> signupSource;

    static UserProfileDTO fromJson(const QJsonObject& object);
};

// The user record of "/auth/me" and of the profile update.
struct UserPublicDTO {
    QString userID;
    std::optional<QString> username;
    std::optional<QString> email;
    bool isActive = false;
    bool isVerified = false;
    std::optional<QString> googleID;
    std::optional<QString> appleID;
    std::optional<QString> role;
    std::optional<QString> stripeCustomerID;
    std::optional<UserProfileDTO> profile;

    static UserPublicDTO fromJson(const QJsonObject& object);
};

// The answer of resend-verification, password change, deactivation and forgotten password;
// read only to confirm that the body is an object of this shape.
struct MessageResponseDTO {
    std::optional<QString> message;

    static MessageResponseDTO fromJson(const QJsonObject& object);
};

} // namespace velmor
