#pragma once

#include "features/account/domain/UserAccountProfile.h"
#include "features/account/domain/UserAccountRole.h"

#include <QString>

#include <optional>

namespace velmor {

// The signed-in user as the client knows it.
struct CurrentUser {
    QString userID;
    std::optional<QString> username;
    std::optional<QString> email;
    bool isActive = false;
    bool isVerified = false;
    std::optional<QString> googleID;
    std::optional<QString> appleID;
    UserAccountRole role = UserAccountRole::other(QStringLiteral("unknown"));
    std::optional<QString> stripeCustomerID;
    UserAccountProfile profile;

    bool operator==(const CurrentUser&) const = default;
};

} // namespace velmor
