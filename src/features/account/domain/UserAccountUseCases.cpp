#include "features/account/domain/UserAccountUseCases.h"

namespace velmor {

// Each execute copies the repository handle into its frame so the repository outlives the
// request even if the use-case owner goes away meanwhile.

QCoro::Task<AuthenticatedSession> CreateGuestAccountUseCase::execute(UserAccountLocaleContext locale) const
{
    auto repository = m_repository;
    co_return co_await repository->createGuestAccount(std::move(locale));
}

QCoro::Task<AuthenticatedSession> RegisterUserAccountUseCase::execute(RegisterInput input) const
{
    auto repository = m_repository;
    co_return co_await repository->registerAccount(std::move(input));
}

QCoro::Task<AuthenticatedSession> LoginUserAccountUseCase::execute(LoginInput input) const
{
    auto repository = m_repository;
    co_return co_await repository->login(std::move(input));
}

QCoro::Task<AuthenticatedSession> LoginWithGoogleAccountUseCase::execute(GoogleLoginInput input) const
{
    auto repository = m_repository;
    co_return co_await repository->loginWithGoogle(std::move(input));
}

QCoro::Task<AuthenticatedSession> LoginWithAppleAccountUseCase::execute(QString identityToken,
                                                                        UserAccountLocaleContext locale) const
{
    auto repository = m_repository;
    co_return co_await repository->loginWithApple(std::move(identityToken), std::move(locale));
}

QCoro::Task<AuthenticatedSession> RefreshUserAccountSessionUseCase::execute(QString refreshToken) const
{
    auto repository = m_repository;
    co_return co_await repository->refreshSession(std::move(refreshToken));
}

QCoro::Task<CurrentUser> GetCurrentUserAccountUseCase::execute() const
{
    auto repository = m_repository;
    co_return co_await repository->currentUser();
}

QCoro::Task<CurrentUser> UpdateUserAccountProfileUseCase::execute(UserProfile profile) const
{
    auto repository = m_repository;
    co_return co_await repository->updateProfile(std::move(profile));
}

QCoro::Task<CurrentUser> UploadUserAccountAvatarUseCase::execute(QByteArray imageData, QString fileName,
                                                                 QString mimeType) const
{
    auto repository = m_repository;
    co_return co_await repository->uploadAvatar(std::move(imageData), std::move(fileName), std::move(mimeType));
}

QCoro::Task<void> ResendUserAccountVerificationUseCase::execute() const
{
    auto repository = m_repository;
    co_await repository->resendVerification();
}

QCoro::Task<void> DeactivateUserAccountUseCase::execute() const
{
    auto repository = m_repository;
    co_await repository->deactivate();
}

QCoro::Task<void> RequestUserAccountPasswordResetUseCase::execute(QString email) const
{
    auto repository = m_repository;
    co_await repository->requestPasswordReset(std::move(email));
}

QCoro::Task<void> ResetUserAccountPasswordUseCase::execute(QString resetToken, QString newPassword) const
{
    auto repository = m_repository;
    co_await repository->resetPassword(std::move(resetToken), std::move(newPassword));
}

QCoro::Task<void> ChangeUserAccountPasswordUseCase::execute(QString oldPassword, QString newPassword) const
{
    auto repository = m_repository;
    co_await repository->changePassword(std::move(oldPassword), std::move(newPassword));
}

QCoro::Task<QString> CreateUserInvitationUseCase::execute(std::optional<QString> email) const
{
    auto repository = m_repository;
    co_return co_await repository->createUserInvitation(std::move(email));
}

QCoro::Task<QStringList> ListMyUserInvitationsUseCase::execute() const
{
    auto repository = m_repository;
    co_return co_await repository->listMyUserInvitations();
}

UserAccountUseCases::UserAccountUseCases(std::shared_ptr<UserAccountRepositoryProtocol> repository)
    : authentication(repository), profile(repository), password(repository), invitations(repository)
{
}

QCoro::Task<AuthenticatedSession> UserAccountUseCases::refreshSession(QString refreshToken)
{
    co_return co_await authentication.refresh.execute(std::move(refreshToken));
}

} // namespace velmor
