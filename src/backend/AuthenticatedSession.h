#pragma once

#include <QString>

namespace velmor {

// The tokens of one signed-in session.
struct AuthenticatedSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    QString userID;

    bool operator==(const AuthenticatedSession&) const = default;
};

} // namespace velmor
