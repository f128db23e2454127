#pragma once

#include "features/account/domain/UserAccountLocaleContext.h"

#include <QString>

namespace velmor {

// What an e-mail or user-name sign-in sends.
struct LoginInput {
    QString usernameOrEmail;
    QString password;
    UserAccountLocaleContext locale;

    bool operator==(const LoginInput&) const = default;
};

} // namespace velmor
