#pragma once

#include "features/account/domain/UserAccountLocaleContext.h"

#include <QString>

#include <optional>

namespace velmor {

// What a Google sign-in sends: the ID token the Google sign-in flow returned.
struct GoogleLoginInput {
    QString idToken;
    std::optional<QString> username;
    UserAccountLocaleContext locale;
    std::optional<QString> source;
    std::optional<QString> invitationCode;

    bool operator==(const GoogleLoginInput&) const = default;
};

} // namespace velmor
