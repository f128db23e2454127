#include "features/account/data/UserAccountRepository.h"

#include "backend/UserAccountError.h"

namespace velmor {

namespace {

const QString sessionContractMessage = QStringLiteral("服务端返回的登录会话数据无效。");
const QString userIDContractMessage = QStringLiteral("服务端返回的 user_id 无效。");

} // namespace

UserAccountRepository::UserAccountRepository(std::shared_ptr<UserAccountAPI> api) : m_api(std::move(api)) {}

void UserAccountRepository::requireNonEmpty(const QString& value, const QString& label)
{
    if (value.trimmed().isEmpty())
        throw UserAccountError::invalidInput(label + QStringLiteral("不能为空。"));
}

std::optional<QString> UserAccountRepository::tidy(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool UserAccountRepository::isServiceUserID(const QString& trimmedID)
{
    if (trimmedID.size() != 24)
        return false;
    for (const QChar c : trimmedID) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

AuthenticatedSession UserAccountRepository::makeAuthenticatedSession(const AuthSessionDTO& dto)
{
    AuthenticatedSession session{dto.accessToken.trimmed(), dto.refreshToken.trimmed(), dto.tokenType.trimmed(),
                                 dto.userID.trimmed()};
    const bool valid = !session.accessToken.isEmpty() && !session.refreshToken.isEmpty()
        && session.tokenType.toLower() == u"bearer" && isServiceUserID(session.userID);
    if (!valid)
        throw UserAccountError::invalidSessionContract(sessionContractMessage);
    return session;
}

CurrentUser UserAccountRepository::makeCurrentUser(const UserPublicDTO& dto)
{
    const QString userID = dto.userID.trimmed();
    if (!isServiceUserID(userID))
        throw UserAccountError::invalidSessionContract(userIDContractMessage);

    CurrentUser user;
    user.userID = userID;
    user.username = tidy(dto.username);
    user.email = tidy(dto.email);
    user.isActive = dto.isActive;
    user.isVerified = dto.isVerified;
    user.googleID = tidy(dto.googleID);
    user.appleID = tidy(dto.appleID);
    user.role = UserAccountRole::fromRaw(dto.role);
    user.stripeCustomerID = tidy(dto.stripeCustomerID);
    if (const auto& profile = dto.profile) {
        user.profile.fullName = tidy(profile->fullName);
        user.profile.firstName = tidy(profile->firstName);
        // A present "family_name" wins even when blank; only a missing one falls back.
        user.profile.familyName = tidy(profile->familyName ? profile->familyName : profile->lastName);
        user.profile.avatarURL = tidy(profile->avatarURL);
        user.profile.bio = tidy(profile->bio);
        user.profile.phoneNumber = tidy(profile->phoneNumber);
        user.profile.country = tidy(profile->country);
        user.profile.timeZone = tidy(profile->timeZone);
        user.profile.language = tidy(profile->language);
        user.profile.signupSource = tidy(profile->signupSource);
    }
    return user;
}

QCoro::Task<AuthenticatedSession> UserAccountRepository::registerAccount(RegisterInput input)
{
    requireNonEmpty(input.username, QStringLiteral("用户名"));
    requireNonEmpty(input.email, QStringLiteral("邮箱"));
    requireNonEmpty(input.password, QStringLiteral("密码"));
    RegisterRequestDTO request{input.username,
                               input.email,
                               input.password,
                               tidy(input.locale.language),
                               tidy(input.locale.country),
                               tidy(input.locale.timeZone),
                               tidy(input.invitationCode)};
    auto api = m_api;
    const AuthSessionDTO dto = co_await api->postUnauthenticated<AuthSessionDTO>(UserAccountAPI::registerPath, request);
    co_return makeAuthenticatedSession(dto);
}

QCoro::Task<AuthenticatedSession> UserAccountRepository::login(LoginInput input)
{
    requireNonEmpty(input.usernameOrEmail, QStringLiteral("用户名或邮箱"));
    requireNonEmpty(input.password, QStringLiteral("密码"));
    LoginRequestDTO request{input.usernameOrEmail, input.password, tidy(input.locale.language),
                            tidy(input.locale.country), tidy(input.locale.timeZone)};
    auto api = m_api;
    const AuthSessionDTO dto = co_await api->postUnauthenticated<AuthSessionDTO>(UserAccountAPI::loginPath, request);
    co_return makeAuthenticatedSession(dto);
}

QCoro::Task<AuthenticatedSession> UserAccountRepository::loginWithGoogle(GoogleLoginInput input)
{
    requireNonEmpty(input.idToken, QStringLiteral("Google ID Token"));
    GoogleLoginRequestDTO request{input.idToken,
                                  tidy(input.username),
                                  tidy(input.locale.language),
                                  tidy(input.locale.country),
                                  tidy(input.locale.timeZone),
                                  tidy(input.source),
                                  tidy(input.invitationCode)};
    auto api = m_api;
    const AuthSessionDTO dto =
        co_await api->postUnauthenticated<AuthSessionDTO>(UserAccountAPI::googleLoginPath, request);
    co_return makeAuthenticatedSession(dto);
}

QCoro::Task<AuthenticatedSession> UserAccountRepository::refreshSession(QString refreshToken)
{
    requireNonEmpty(refreshToken, QStringLiteral("Refresh Token"));
    RefreshTokenRequestDTO request{refreshToken};
    auto api = m_api;
    const AuthSessionDTO dto = co_await api->postUnauthenticated<AuthSessionDTO>(UserAccountAPI::refreshPath, request);
    co_return makeAuthenticatedSession(dto);
}

QCoro::Task<CurrentUser> UserAccountRepository::currentUser()
{
    auto api = m_api;
    const UserPublicDTO dto = co_await api->fetchCurrentUser();
    co_return makeCurrentUser(dto);
}

QCoro::Task<CurrentUser> UserAccountRepository::updateProfile(UserProfile profile)
{
    UserProfileUpdateRequestDTO request{tidy(profile.fullName), tidy(profile.firstName), tidy(profile.lastName),
                                       tidy(profile.avatarUrl), tidy(profile.bio),       tidy(profile.phoneNumber),
                                       tidy(profile.country),   tidy(profile.timeZone),  tidy(profile.language)};
    auto api = m_api;
    const UserPublicDTO dto = co_await api->updateProfile(request);
    co_return makeCurrentUser(dto);
}

QCoro::Task<void> UserAccountRepository::resendVerification()
{
    auto api = m_api;
    co_await api->resendVerification();
}

QCoro::Task<void> UserAccountRepository::requestPasswordReset(QString email)
{
    requireNonEmpty(email, QStringLiteral("邮箱"));
    ForgotPasswordRequestDTO request{email};
    auto api = m_api;
    co_await api->postUnauthenticated<MessageResponseDTO>(UserAccountAPI::forgotPasswordPath, request);
}

QCoro::Task<void> UserAccountRepository::changePassword(QString oldPassword, QString newPassword)
{
    requireNonEmpty(oldPassword, QStringLiteral("旧密码"));
    requireNonEmpty(newPassword, QStringLiteral("新密码"));
    ChangePasswordRequestDTO request{oldPassword, newPassword};
    auto api = m_api;
    co_await api->changePassword(request);
}

QCoro::Task<void> UserAccountRepository::deactivate()
{
    auto api = m_api;
    co_await api->deactivateAccount();
}

} // namespace velmor
