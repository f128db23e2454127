#pragma once

#include "features/account/domain/UserAccountUseCase.h"

namespace velmor {

class GetCurrentUserAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<CurrentUser> execute() const;
};

class UpdateUserAccountProfileUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<CurrentUser> execute(UserProfile profile) const;
};

class UploadUserAccountAvatarUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<CurrentUser> execute(QByteArray imageData, QString fileName, QString mimeType) const;
};

class ResendUserAccountVerificationUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<void> execute() const;
};

class DeactivateUserAccountUseCase : public UserAccountUseCase {
public:
    using UserAccountUseCase::UserAccountUseCase;
    QCoro::Task<void> execute() const;
};

struct UserProfileUseCases {
    GetCurrentUserAccountUseCase currentUser;
    UpdateUserAccountProfileUseCase updateProfile;
    UploadUserAccountAvatarUseCase uploadAvatar;
    ResendUserAccountVerificationUseCase resendVerification;
    DeactivateUserAccountUseCase deactivate;

    explicit UserProfileUseCases(const std::shared_ptr<UserAccountRepositoryProtocol>& repository)
        : currentUser(repository), updateProfile(repository), uploadAvatar(repository),
          resendVerification(repository), deactivate(repository) {}
};

} // namespace velmor
