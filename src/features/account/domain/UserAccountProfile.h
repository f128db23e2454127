#pragma once

#include <QString>

#include <optional>

namespace velmor {

// The personal profile of the signed-in user, as read from the service.
struct UserAccountProfile {
    std::optional<QString> fullName;
    std::optional<QString> firstName;
    std::optional<QString> familyName;
    std::optional<QString> avatarURL;
    std::optional<QString> bio;
    std::optional<QString> phoneNumber;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    std::optional<QString> language;
    std::optional<QString> signupSource;

    bool operator==(const UserAccountProfile&) const = default;
};

} // namespace velmor
