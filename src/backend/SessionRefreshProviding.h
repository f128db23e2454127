#pragma once

#include "backend/AuthenticatedSession.h"

#include <QCoro/QCoroTask>

namespace velmor {

// What the session manager refreshes a session through (the account use cases at run time).
class SessionRefreshProviding {
public:
    virtual ~SessionRefreshProviding() = default;
    virtual QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) = 0;
};

} // namespace velmor
