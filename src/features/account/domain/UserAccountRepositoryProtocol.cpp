#include "features/account/domain/UserAccountRepositoryProtocol.h"

namespace velmor {

QCoro::Task<AuthenticatedSession> UserAccountRepositoryProtocol::createGuestAccount(UserAccountLocaleContext)
{
    throw UnsupportedAccountOperationError(QStringLiteral("createGuestAccount"));
    co_return {};
}

QCoro::Task<AuthenticatedSession> UserAccountRepositoryProtocol::loginWithApple(QString, UserAccountLocaleContext)
{
    throw UnsupportedAccountOperationError(QStringLiteral("loginWithApple"));
    co_return {};
}

QCoro::Task<CurrentUser> UserAccountRepositoryProtocol::uploadAvatar(QByteArray, QString, QString)
{
    throw UnsupportedAccountOperationError(QStringLiteral("uploadAvatar"));
    co_return {};
}

QCoro::Task<void> UserAccountRepositoryProtocol::resetPassword(QString, QString)
{
    throw UnsupportedAccountOperationError(QStringLiteral("resetPassword"));
    co_return;
}

QCoro::Task<QString> UserAccountRepositoryProtocol::createUserInvitation(std::optional<QString>)
{
    throw UnsupportedAccountOperationError(QStringLiteral("createUserInvitation"));
    co_return {};
}

QCoro::Task<QStringList> UserAccountRepositoryProtocol::listMyUserInvitations()
{
    throw UnsupportedAccountOperationError(QStringLiteral("listMyUserInvitations"));
    co_return {};
}

} // namespace velmor
