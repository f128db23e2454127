#pragma once

#include "DevService.h"
#include "RouteTable.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace velmor::devservice {

// The "/auth/…" paths: registration, the two sign-ins, refresh, the password-reset request, and
// the signed-in user's own record, profile, verification mail, password change and deactivation.
class AccountRoutes {
public:
    explicit AccountRoutes(DevService& service);
    void install(RouteTable& routes);

private:
    QHttpServerResponse registerUser(const QHttpServerRequest& request);
    QHttpServerResponse login(const QHttpServerRequest& request);
    QHttpServerResponse loginWithGoogle(const QHttpServerRequest& request);
    QHttpServerResponse refresh(const QHttpServerRequest& request);
    QHttpServerResponse forgotPassword(const QHttpServerRequest& request);
    QHttpServerResponse updateProfile(User& user, const QHttpServerRequest& request);
    QHttpServerResponse resendVerification(User& user);
    QHttpServerResponse changePassword(User& user, const QString& sessionId, const QHttpServerRequest& request);
    QHttpServerResponse deactivate(User& user);

    QString freeUsername(const QString& wanted) const;

    DevService& m_service;
};

} // namespace velmor::devservice
