#pragma once

#include "backend/SessionRefreshProviding.h"
#include "features/account/domain/UserAuthenticationUseCases.h"
#include "features/account/domain/UserInvitationUseCases.h"
#include "features/account/domain/UserPasswordUseCases.h"
#include "features/account/domain/UserProfileUseCases.h"

#include <memory>

namespace velmor {

// The account use cases over one repository. Also the session manager's refresh provider.
class UserAccountUseCases : public SessionRefreshProviding {
public:
    explicit UserAccountUseCases(std::shared_ptr<UserAccountRepositoryProtocol> repository);

    const UserAuthenticationUseCases authentication;
    const UserProfileUseCases profile;
    const UserPasswordUseCases password;
    const UserInvitationUseCases invitations;

    // Forwards to `authentication.refresh`.
    QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) override;
};

} // namespace velmor
