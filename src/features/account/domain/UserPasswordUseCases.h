#pragma once

#include "features/account/domain/UserAccountUseCase.h"

namespace velmor {

class RequestUserAccountPasswordResetUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<void> execute(QString email) const;
};

class ResetUserAccountPasswordUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<void> execute(QString resetToken, QString newPassword) const;
};

class ChangeUserAccountPasswordUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<void> execute(QString oldPassword, QString newPassword) const;
};

struct UserPasswordUseCases {
    RequestUserAccountPasswordResetUseCase requestReset;
    ResetUserAccountPasswordUseCase reset;
    ChangeUserAccountPasswordUseCase change;

    explicit UserPasswordUseCases(const std::shared_ptr<UserAccountRepositoryProtocol>& repository)
        : requestReset(repository), reset(repository), change(repository) {}
};

} // namespace velmor
