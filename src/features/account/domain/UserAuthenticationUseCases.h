#pragma once

#include "features/account/domain/UserAccountUseCase.h"

namespace velmor {

class CreateGuestAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<AuthenticatedSession> execute(UserAccountLocaleContext locale) const;
};

class RegisterUserAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<AuthenticatedSession> execute(RegisterInput input) const;
};

class LoginUserAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<AuthenticatedSession> execute(LoginInput input) const;
};

class LoginWithGoogleAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<AuthenticatedSession> execute(GoogleLoginInput input) const;
};

class LoginWithAppleAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<AuthenticatedSession> execute(QString identityToken, UserAccountLocaleContext locale) const;
};

class RefreshUserAccountSessionUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<AuthenticatedSession> execute(QString refreshToken) const;
};

struct UserAuthenticationUseCases {
    CreateGuestAccountUseCase createGuest;
    RegisterUserAccountUseCase registerAccount;
    LoginUserAccountUseCase login;
    LoginWithGoogleAccountUseCase loginWithGoogle;
    LoginWithAppleAccountUseCase loginWithApple;
    RefreshUserAccountSessionUseCase refresh;

    explicit UserAuthenticationUseCases(const std::shared_ptr<UserAccountRepositoryProtocol>& repository)
        : createGuest(repository), registerAccount(repository), login(repository), loginWithGoogle(repository),
          loginWithApple(repository), refresh(repository) {}
};

} // namespace velmor
