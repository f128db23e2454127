#pragma once

#include "features/account/domain/UserAccountLocaleContext.h"

#include <QString>

#include <optional>

namespace velmor {

// What a registration sends.
struct RegisterInput {
    QString username;
    QString email;
    QString password;
    UserAccountLocaleContext locale;
    std::optional<QString> invitationCode;

    bool operator==(const RegisterInput&) const = default;
};

} // namespace velmor
