#pragma once

#include "features/account/domain/UserAccountUseCase.h"

namespace velmor {

class CreateUserInvitationUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<QString> execute(std::optional<QString> email) const;
};

class ListMyUserInvitationsUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<QStringList> execute() const;
};

struct UserInvitationUseCases {
    CreateUserInvitationUseCase create;
    ListMyUserInvitationsUseCase listMine;

    explicit UserInvitationUseCases(const std::shared_ptr<UserAccountRepositoryProtocol>& repository)
        : create(repository), listMine(repository) {}
};

} // namespace velmor
