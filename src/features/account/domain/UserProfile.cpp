#include "features/account/domain/UserProfile.h"

#include "backend/JSONDecoding.h"

#include <QHashFunctions>

namespace velmor {

UserProfile UserProfile::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    UserProfile profile;
    profile.fullName = d.optionalString("full_name");
    profile.firstName = d.optionalString("first_name");
    profile.lastName = d.optionalString("last_name");
    profile.avatarUrl = d.optionalString("avatar_url");
    profile.bio = d.optionalString("bio");
    profile.phoneNumber = d.optionalString("phone_number");
    profile.country = d.optionalString("country");
    profile.timeZone = d.optionalString("time_zone");
    profile.language = d.optionalString("language");
    return profile;
}

QJsonObject UserProfile::toJson() const
{
    return JsonWriter()
        .set("full_name", fullName)
        .set("first_name", firstName)
        .set("last_name", lastName)
        .set("avatar_url", avatarUrl)
        .set("bio", bio)
        .set("phone_number", phoneNumber)
        .set("country", country)
        .set("time_zone", timeZone)
        .set("language", language)
        .object();
}

size_t qHash(const UserProfile& profile, size_t seed) noexcept
{
    // An absent field and an empty text hash apart.
    QtPrivate::QHashCombine combine;
    for (const auto* field : {&profile.fullName, &profile.firstName, &profile.lastName, &profile.avatarUrl,
                              &profile.bio, &profile.phoneNumber, &profile.country, &profile.timeZone,
                              &profile.language}) {
        seed = combine(seed, field->has_value());
        seed = combine(seed, field->value_or(QString()));
    }
    return seed;
}

} // namespace velmor
