#pragma once

#include "DevService.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <functional>

namespace velmor::devservice {

using UserHandler = std::function<QHttpServerResponse(User& user, const QString& sessionId)>;

// Runs `handler` for the user whose bearer token the request carries. Otherwise answers 401:
// a plain {"detail": text} when the token is missing, bad or expired (the client refreshes and
// retries), or the request to sign in again when the token's session was ended.
QHttpServerResponse withUser(DevService& service, const QHttpServerRequest& request, const UserHandler& handler);

} // namespace velmor::devservice
