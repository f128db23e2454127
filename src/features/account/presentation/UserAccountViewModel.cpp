#include "features/account/presentation/UserAccountViewModel.h"

#include "backend/SessionManager.h"
#include "backend/UserAccountError.h"
#include "backend/UserStorage.h"
#include "platform/oauth/GoogleSignInProviding.h"

#include <QGuiApplication>
#include <QWindow>

namespace velmor {

namespace {

const QString signInMismatchMessage = QStringLiteral("登录会话与当前用户资料不一致，请重新登录。");
const QString loadMismatchMessage = QStringLiteral("当前用户资料与登录会话不一致，请重新登录。");

AuthenticationInvalidation subjectMismatch(const QString& message)
{
    return AuthenticationInvalidation{QStringLiteral("TOKEN_SUB_MISMATCH"), message, true};
}

} // namespace

UserAccountViewModel::UserAccountViewModel(std::shared_ptr<UserAccountUseCases> useCases, SessionManager* sessionManager,
                                           std::shared_ptr<platform::GoogleSignInProviding> googleSignIn, QObject* parent)
    : QObject(parent)
    , m_useCases(std::move(useCases))
    , m_sessionManager(sessionManager)
    , m_googleSignIn(std::move(googleSignIn))
{
    if (m_sessionManager && m_sessionManager->userStorage()) {
        QPointer<SessionManager> manager = m_sessionManager;
        m_storedUserIDSource = [manager]() -> std::optional<QString> {
            if (!manager || !manager->userStorage())
                return std::nullopt;
            return manager->userStorage()->userID();
        };
    }
    if (m_sessionManager)
        m_sessionManager->setRefreshProvider(m_useCases);
}

UserAccountViewModel::~UserAccountViewModel() = default;

SessionManager* UserAccountViewModel::sessionManager() const
{
    return m_sessionManager.data();
}

bool UserAccountViewModel::isGuestAccount() const
{
    return m_currentUser && m_currentUser->role.kind() == UserAccountRole::Kind::guest;
}

void UserAccountViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void UserAccountViewModel::setNoticeMessage(std::optional<QString> message)
{
    if (m_noticeMessage == message)
        return;
    m_noticeMessage = std::move(message);
    emit noticeMessageChanged();
}

void UserAccountViewModel::setOnAccountDeactivated(std::function<void()> handler)
{
    m_onAccountDeactivated = std::move(handler);
}

void UserAccountViewModel::setStoredUserIDSource(StoredUserIDSource source)
{
    m_storedUserIDSource = std::move(source);
}

std::optional<QString> UserAccountViewModel::storedUserID() const
{
    return m_storedUserIDSource ? m_storedUserIDSource() : std::nullopt;
}

void UserAccountViewModel::setCurrentUser(std::optional<CurrentUser> user)
{
    if (m_currentUser == user)
        return;
    const bool wasGuest = isGuestAccount();
    m_currentUser = std::move(user);
    emit currentUserChanged();
    if (isGuestAccount() != wasGuest)
        emit isGuestAccountChanged(isGuestAccount());
}

void UserAccountViewModel::setFlag(bool& flag, bool value, void (UserAccountViewModel::*changed)(bool))
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*changed)(value);
}

void UserAccountViewModel::resetState()
{
    setCurrentUser(std::nullopt);
    setErrorMessage(std::nullopt);
    setNoticeMessage(std::nullopt);
}

void UserAccountViewModel::handleError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserAccountError& accountError) {
        if (accountError.kind() == UserAccountError::Kind::authenticationInvalidated)
            setCurrentUser(std::nullopt);
    } catch (...) {
    }
    setErrorMessage(localizedDescription(error));
}

QCoro::Task<> UserAccountViewModel::logIn(LoginInput input)
{
    return signIn(SignInKind::password, std::move(input), std::nullopt);
}

QCoro::Task<> UserAccountViewModel::registerAccount(RegisterInput input)
{
    return signIn(SignInKind::registration, std::nullopt, std::move(input));
}

QCoro::Task<> UserAccountViewModel::signInWithGoogle()
{
    return signIn(SignInKind::google, std::nullopt, std::nullopt);
}

QCoro::Task<> UserAccountViewModel::signIn(SignInKind kind, std::optional<LoginInput> login,
                                           std::optional<RegisterInput> registration)
{
    if (m_isAuthenticating)
        co_return;
    QPointer<UserAccountViewModel> self(this);
    const auto useCases = m_useCases;
    setFlag(m_isAuthenticating, true, &UserAccountViewModel::isAuthenticatingChanged);
    setErrorMessage(std::nullopt);
    setNoticeMessage(std::nullopt);

    auto finish = [&](const std::exception_ptr& error) {
        if (error)
            handleError(error);
        setFlag(m_isAuthenticating, false, &UserAccountViewModel::isAuthenticatingChanged);
    };

    std::optional<AuthenticatedSession> session;
    std::exception_ptr error;
    try {
        switch (kind) {
        case SignInKind::password:
            session = co_await useCases->authentication.login.execute(std::move(*login));
            break;
        case SignInKind::registration:
            session = co_await useCases->authentication.registerAccount.execute(std::move(*registration));
            break;
        case SignInKind::google: {
            QString idToken = co_await requestGoogleIDToken();
            if (!self)
                co_return;
            GoogleLoginInput input{std::move(idToken), std::nullopt, UserAccountLocaleContext::current(),
                                   QStringLiteral("ios"), std::nullopt};
            session = co_await useCases->authentication.loginWithGoogle.execute(std::move(input));
            break;
        }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error || !m_sessionManager) {
        finish(error);
        co_return;
    }

    m_sessionManager->saveSession(*session);

    std::optional<CurrentUser> user;
    try {
        user = co_await useCases->profile.currentUser.execute();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        // The user could not be confirmed, so the new session must not stay behind signed in.
        // When the client has already invalidated it (a 401 on "/auth/me"), nothing is left to clear.
        if (m_sessionManager && (m_sessionManager->isLoggedIn() || m_sessionManager->hasStoredCredentials()))
            m_sessionManager->signOut();
        if (!self)
            co_return;
        finish(error);
        co_return;
    }

    if (user->userID == session->userID) {
        setCurrentUser(std::move(user));
        finish({});
        co_return;
    }

    const AuthenticationInvalidation invalidation = subjectMismatch(signInMismatchMessage);
    if (m_sessionManager) {
        m_sessionManager->clearCredentials();
        m_sessionManager->setAuthenticationState(
            false, SessionManager::AuthenticationState::invalidated(invalidation), invalidation);
    }
    if (!self)
        co_return;
    finish(std::make_exception_ptr(UserAccountError::authenticationInvalidated(invalidation)));
}

QCoro::Task<QString> UserAccountViewModel::requestGoogleIDToken()
{
    const auto googleSignIn = m_googleSignIn;
    if (!googleSignIn || !googleSignIn->isConfigured())
        throw UserAccountError::invalidInput(QStringLiteral("Google 登录未配置。"));

    QWindow* window = QGuiApplication::focusWindow();
    if (!window) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        if (!windows.isEmpty())
            window = windows.first();
    }
    if (!window)
        throw UserAccountError::invalidInput(QStringLiteral("无法找到 Google 登录所需的应用窗口。"));

    const std::optional<platform::GoogleSignInResult> result = co_await googleSignIn->signIn(window);
    if (!result)
        throw UserAccountError::invalidInput(QStringLiteral("Google 登录未返回有效结果。"));
    if (!result->idToken || result->idToken->trimmed().isEmpty())
        throw UserAccountError::invalidInput(QStringLiteral("Google 登录未返回 ID Token。"));
    co_return *result->idToken;
}

QCoro::Task<> UserAccountViewModel::loadCurrentUser()
{
    if (!m_sessionManager || !m_sessionManager->hasStoredCredentials())
        co_return;
    if (m_isLoadingCurrentUser)
        co_return;
    QPointer<UserAccountViewModel> self(this);
    const auto useCases = m_useCases;
    setFlag(m_isLoadingCurrentUser, true, &UserAccountViewModel::isLoadingCurrentUserChanged);
    setErrorMessage(std::nullopt);

    std::optional<CurrentUser> user;
    std::exception_ptr error;
    try {
        user = co_await useCases->profile.currentUser.execute();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;

    if (error) {
        handleError(error);
    } else if (const auto stored = storedUserID(); stored && *stored == user->userID) {
        setCurrentUser(std::move(user));
    } else {
        const AuthenticationInvalidation invalidation = subjectMismatch(loadMismatchMessage);
        if (m_sessionManager) {
            m_sessionManager->clearCredentials();
            m_sessionManager->setAuthenticationState(
                false, SessionManager::AuthenticationState::invalidated(invalidation), invalidation);
        }
        if (!self)
            co_return;
        handleError(std::make_exception_ptr(UserAccountError::authenticationInvalidated(invalidation)));
    }
    setFlag(m_isLoadingCurrentUser, false, &UserAccountViewModel::isLoadingCurrentUserChanged);
}

template <typename Result>
QCoro::Task<> UserAccountViewModel::runFlaggedOperation(
    bool& flag, void (UserAccountViewModel::*changed)(bool),
    std::function<QCoro::Task<Result>(const UserAccountUseCases&)> start, OperationSuccess<Result> succeeded)
{
    if (flag)
        co_return;
    QPointer<UserAccountViewModel> self(this);
    const auto useCases = m_useCases;
    setFlag(flag, true, changed);
    setErrorMessage(std::nullopt);
    setNoticeMessage(std::nullopt);

    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    std::exception_ptr error;
    try {
        QCoro::Task<Result> work = start(*useCases);
        if constexpr (std::is_void_v<Result>)
            co_await std::move(work);
        else
            result.emplace(co_await std::move(work));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        handleError(error);
    } else {
        if constexpr (std::is_void_v<Result>)
            succeeded();
        else
            succeeded(std::move(*result));
        if (!self)
            co_return;
    }
    setFlag(flag, false, changed);
}

QCoro::Task<> UserAccountViewModel::updateProfile(UserProfile profile)
{
    return runFlaggedOperation<CurrentUser>(
        m_isUpdatingProfile, &UserAccountViewModel::isUpdatingProfileChanged,
        [profile = std::move(profile)](const UserAccountUseCases& useCases) {
            return useCases.profile.updateProfile.execute(profile);
        },
        [this](CurrentUser user) {
            setCurrentUser(std::move(user));
            setNoticeMessage(QStringLiteral("个人资料已更新。"));
        });
}

QCoro::Task<> UserAccountViewModel::resendVerificationEmail()
{
    return runFlaggedOperation<void>(
        m_isResendingVerification, &UserAccountViewModel::isResendingVerificationChanged,
        [](const UserAccountUseCases& useCases) { return useCases.profile.resendVerification.execute(); },
        [this] { setNoticeMessage(QStringLiteral("验证邮件已发送。")); });
}

QCoro::Task<> UserAccountViewModel::requestPasswordReset(QString email)
{
    return runFlaggedOperation<void>(
        m_isRequestingPasswordReset, &UserAccountViewModel::isRequestingPasswordResetChanged,
        [email = std::move(email)](const UserAccountUseCases& useCases) {
            return useCases.password.requestReset.execute(email);
        },
        [this] { setNoticeMessage(QStringLiteral("如该邮箱存在对应账户，重置链接将发送至该邮箱。")); });
}

QCoro::Task<> UserAccountViewModel::changePassword(QString currentPassword, QString newPassword)
{
    // A guest has no password of its own; the flag stays down.
    if (!m_isChangingPassword && isGuestAccount()) {
        setErrorMessage(QStringLiteral("Guest 账户不支持修改密码。"));
        return []() -> QCoro::Task<> { co_return; }();
    }
    return runFlaggedOperation<void>(
        m_isChangingPassword, &UserAccountViewModel::isChangingPasswordChanged,
        [currentPassword = std::move(currentPassword),
         newPassword = std::move(newPassword)](const UserAccountUseCases& useCases) {
            return useCases.password.change.execute(currentPassword, newPassword);
        },
        [this] { setNoticeMessage(QStringLiteral("密码已修改。")); });
}

QCoro::Task<> UserAccountViewModel::deactivateAccount()
{
    return runFlaggedOperation<void>(
        m_isDeactivating, &UserAccountViewModel::isDeactivatingChanged,
        [](const UserAccountUseCases& useCases) { return useCases.profile.deactivate.execute(); },
        [this] {
            setCurrentUser(std::nullopt);
            // The handler or the sign-out may end this view model.
            if (m_onAccountDeactivated) {
                const auto handler = m_onAccountDeactivated;
                handler();
            } else if (m_sessionManager) {
                m_sessionManager->signOut();
            }
        });
}

} // namespace velmor
