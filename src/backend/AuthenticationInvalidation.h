#pragma once

#include <QString>

namespace velmor {

// Why a session stopped being valid.
struct AuthenticationInvalidation {
    QString code;
    QString message;
    bool requiresRelogin = true;

    bool operator==(const AuthenticationInvalidation&) const = default;
};

// The client's default text wherever it fills in an invalidation message.
inline QString defaultInvalidationMessage()
{
    return QStringLiteral("登录状态已失效，请重新登录。");
}

} // namespace velmor
