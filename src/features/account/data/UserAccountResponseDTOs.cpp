#include "features/account/data/UserAccountResponseDTOs.h"

#include "backend/JSONDecoding.h"

namespace velmor {

AuthSessionDTO AuthSessionDTO::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    AuthSessionDTO dto;
    dto.accessToken = d.requiredString("access_token");
    dto.refreshToken = d.requiredString("refresh_token");
    dto.tokenType = d.requiredString("token_type");
    dto.userID = d.requiredString("user_id");
    return dto;
}

UserProfileDTO UserProfileDTO::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    UserProfileDTO dto;
    dto.fullName = d.optionalString("full_name");
    dto.firstName = d.optionalString("first_name");
    dto.familyName = d.optionalString("family_name");
    dto.lastName = d.optionalString("last_name");
    dto.avatarURL = d.optionalString("avatar_url");
    dto.bio = d.optionalString("bio");
    dto.phoneNumber = d.optionalString("phone_number");
    dto.country = d.optionalString("country");
    dto.timeZone = d.optionalString("time_zone");
    dto.language = d.optionalString("language");
    dto.signupSource = d.optionalString("signup_source");
    return dto;
}

UserPublicDTO UserPublicDTO::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    UserPublicDTO dto;
    dto.userID = d.requiredString("user_id");
    dto.username = d.optionalString("username");
    dto.email = d.optionalString("email");
    dto.isActive = d.requiredBool("is_active");
    dto.isVerified = d.requiredBool("is_verified");
    dto.googleID = d.optionalString("google_id");
    dto.appleID = d.optionalString("apple_id");
    dto.role = d.optionalString("role");
    dto.stripeCustomerID = d.optionalString("stripe_customer_id");
    dto.profile = d.decodeIfPresent<UserProfileDTO>("profile");
    return dto;
}

MessageResponseDTO MessageResponseDTO::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    MessageResponseDTO dto;
    dto.message = d.optionalString("message");
    return dto;
}

} // namespace velmor
