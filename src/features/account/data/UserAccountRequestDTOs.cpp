#include "features/account/data/UserAccountRequestDTOs.h"

#include "backend/JSONDecoding.h"

namespace velmor {

QJsonObject LoginRequestDTO::toJson() const
{
    return JsonWriter()
        .set("username_or_email", usernameOrEmail)
        .set("password", password)
        .set("language", language)
        .set("country", country)
        .set("time_zone", timeZone)
        .object();
}

QJsonObject RegisterRequestDTO::toJson() const
{
    return JsonWriter()
        .set("username", username)
        .set("email", email)
        .set("password", password)
        .set("language", language)
        .set("country", country)
        .set("time_zone", timeZone)
        .set("invitation_code", invitationCode)
        .object();
}

QJsonObject GoogleLoginRequestDTO::toJson() const
{
    return JsonWriter()
        .set("id_token", idToken)
        .set("username", username)
        .set("language", language)
        .set("country", country)
        .set("time_zone", timeZone)
        .set("source", source)
        .set("invitation_code", invitationCode)
        .object();
}

QJsonObject RefreshTokenRequestDTO::toJson() const
{
    return JsonWriter().set("refresh_token", refreshToken).object();
}

QJsonObject ForgotPasswordRequestDTO::toJson() const
{
    return JsonWriter().set("email", email).object();
}

QJsonObject ChangePasswordRequestDTO::toJson() const
{
    return JsonWriter().set("old_password", oldPassword).set("new_password", newPassword).object();
}

QJsonObject UserProfileUpdateRequestDTO::toJson() const
{
    return JsonWriter()
        .set("full_name", fullName)
        .set("first_name", firstName)
        .set("last_name", lastName)
        .set("avatar_url", avatarURL)
        .set("bio", bio)
        .set("phone_number", phoneNumber)
        .set("country", country)
        .set("time_zone", timeZone)
        .set("language", language)
        .object();
}

} // namespace velmor
