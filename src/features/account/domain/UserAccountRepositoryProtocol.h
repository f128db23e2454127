#pragma once

#include "backend/AuthenticatedSession.h"
#include "features/account/domain/CurrentUser.h"
#include "features/account/domain/GoogleLoginInput.h"
#include "features/account/domain/LoginInput.h"
#include "features/account/domain/RegisterInput.h"
#include "features/account/domain/UserAccountLocaleContext.h"
#include "features/account/domain/UserProfile.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// An account operation that this client has no service path for.
class UnsupportedAccountOperationError : public Error {
public:
    explicit UnsupportedAccountOperationError(QString operation) : m_operation(std::move(operation)) {}
    const QString& operation() const { return m_operation; }
    QString localizedDescription() const override { return QStringLiteral("当前版本不支持该账户操作。"); }

private:
    QString m_operation;
};

// The repository the account use cases work through. Every operation suspends while the service
// answers and fails with UserAccountError (input and session checks), AuthError, or a failure of
// the session manager.
class UserAccountRepositoryProtocol {
public:
    virtual ~UserAccountRepositoryProtocol() = default;

    virtual QCoro::Task<AuthenticatedSession> registerAccount(RegisterInput input) = 0;
    virtual QCoro::Task<AuthenticatedSession> login(LoginInput input) = 0;
    virtual QCoro::Task<AuthenticatedSession> loginWithGoogle(GoogleLoginInput input) = 0;
    virtual QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) = 0;
    virtual QCoro::Task<CurrentUser> currentUser() = 0;
    virtual QCoro::Task<CurrentUser> updateProfile(UserProfile profile) = 0;
    virtual QCoro::Task<void> resendVerification() = 0;
    virtual QCoro::Task<void> requestPasswordReset(QString email) = 0;
    virtual QCoro::Task<void> changePassword(QString oldPassword, QString newPassword) = 0;
    virtual QCoro::Task<void> deactivate() = 0;

    // Operations no screen reaches and the service offers no path for; they fail with
    // UnsupportedAccountOperationError unless an implementation provides them.
    virtual QCoro::Task<AuthenticatedSession> createGuestAccount(UserAccountLocaleContext locale);
    virtual QCoro::Task<AuthenticatedSession> loginWithApple(QString identityToken, UserAccountLocaleContext locale);
    virtual QCoro::Task<CurrentUser> uploadAvatar(QByteArray imageData, QString fileName, QString mimeType);
    virtual QCoro::Task<void> resetPassword(QString resetToken, QString newPassword);
    virtual QCoro::Task<QString> createUserInvitation(std::optional<QString> email);
    virtual QCoro::Task<QStringList> listMyUserInvitations();
};

} // namespace velmor
