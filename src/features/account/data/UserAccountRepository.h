#pragma once

#include "backend/SessionRefreshProviding.h"
#include "features/account/data/UserAccountAPI.h"
#include "features/account/domain/UserAccountRepositoryProtocol.h"

#include <memory>

namespace velmor {

// Checks the caller's input, tidies optional text, and turns the service's session and user
// records into domain records, refusing records that break the session contract. Stateless:
// each operation makes exactly one request, or none when the input is refused.
//
// Required texts must not be blank after trimming (UserAccountError::invalidInput, "<label>不能为空。")
// and are then sent untrimmed; optional texts are trimmed and left out when nothing remains.
class UserAccountRepository : public UserAccountRepositoryProtocol, public SessionRefreshProviding {
public:
    explicit UserAccountRepository(std::shared_ptr<UserAccountAPI> api);

    QCoro::Task<AuthenticatedSession> registerAccount(RegisterInput input) override;
    QCoro::Task<AuthenticatedSession> login(LoginInput input) override;
    QCoro::Task<AuthenticatedSession> loginWithGoogle(GoogleLoginInput input) override;
    QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) override;
    QCoro::Task<CurrentUser> currentUser() override;
    QCoro::Task<CurrentUser> updateProfile(UserProfile profile) override;
    QCoro::Task<void> resendVerification() override;
    QCoro::Task<void> requestPasswordReset(QString email) override;
    QCoro::Task<void> changePassword(QString oldPassword, QString newPassword) override;
    QCoro::Task<void> deactivate() override;

    // Throws UserAccountError::invalidInput("<label>不能为空。") when `value` is blank.
    static void requireNonEmpty(const QString& value, const QString& label);
    // Trimmed, or absent when nothing is left.
    static std::optional<QString> tidy(const std::optional<QString>& value);
    // The session contract: non-blank tokens, a "bearer" token type in any case, a user ID of
    // 24 hexadecimal digits; the four values come back trimmed.
    static AuthenticatedSession makeAuthenticatedSession(const AuthSessionDTO& dto);
    static CurrentUser makeCurrentUser(const UserPublicDTO& dto);
    static bool isServiceUserID(const QString& trimmedID);

    const std::shared_ptr<UserAccountAPI>& api() const { return m_api; }

private:
    std::shared_ptr<UserAccountAPI> m_api;
};

} // namespace velmor
