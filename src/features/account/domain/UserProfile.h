#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// Profile fields as written to the service and carried in project member records.
struct UserProfile {
    std::optional<QString> fullName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> phoneNumber;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    std::optional<QString> language;

    // Every key is optional; a missing key or null gives an absent field. A value of another
    // kind than a string fails the read with the JSON decoding error naming the key.
    static UserProfile fromJson(const QJsonObject& object);
    // Only present fields are written; absent ones are left out.
    QJsonObject toJson() const;

    bool operator==(const UserProfile&) const = default;
};

size_t qHash(const UserProfile& profile, size_t seed = 0) noexcept;

} // namespace velmor
