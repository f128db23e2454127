#pragma once

#include "features/account/domain/CurrentUser.h"
#include "features/account/domain/LoginInput.h"
#include "features/account/domain/RegisterInput.h"
#include "features/account/domain/UserAccountUseCases.h"
#include "features/account/domain/UserProfile.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velmor {

namespace detail {
template <typename Result>
struct OperationSuccess {
    using type = std::function<void(Result)>;
};
template <>
struct OperationSuccess<void> {
    using type = std::function<void()>;
};
} // namespace detail

class SessionManager;

namespace platform {
class GoogleSignInProviding;
}

// The signed-in user and the account operations the screens start. Lives on the GUI thread.
//
// Every operation is guarded by its progress flag (a call while the flag is on does nothing;
// the three sign-ins share `isAuthenticating`), clears `errorMessage` and `noticeMessage` when it
// starts (`loadCurrentUser` clears only `errorMessage`), sets a notice on success and turns any
// failure into `errorMessage`. Nothing is thrown: the returned task always completes normally, so
// screens may start an operation and drop the task, and tests may await it.
//
// Each published value has a getter and a change signal that fires only when the value changes.
class UserAccountViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticating READ isAuthenticating NOTIFY isAuthenticatingChanged)
    Q_PROPERTY(bool isLoadingCurrentUser READ isLoadingCurrentUser NOTIFY isLoadingCurrentUserChanged)
    Q_PROPERTY(bool isUpdatingProfile READ isUpdatingProfile NOTIFY isUpdatingProfileChanged)
    Q_PROPERTY(bool isRequestingPasswordReset READ isRequestingPasswordReset NOTIFY isRequestingPasswordResetChanged)
    Q_PROPERTY(bool isChangingPassword READ isChangingPassword NOTIFY isChangingPasswordChanged)
    Q_PROPERTY(bool isResendingVerification READ isResendingVerification NOTIFY isResendingVerificationChanged)
    Q_PROPERTY(bool isDeactivating READ isDeactivating NOTIFY isDeactivatingChanged)
    Q_PROPERTY(bool isGuestAccount READ isGuestAccount NOTIFY isGuestAccountChanged)

public:
    // Registers `useCases` as the session manager's refresh provider. Without `googleSignIn`,
    // Google sign-in reports that it is not configured.
    UserAccountViewModel(std::shared_ptr<UserAccountUseCases> useCases, SessionManager* sessionManager,
                         std::shared_ptr<platform::GoogleSignInProviding> googleSignIn = {},
                         QObject* parent = nullptr);
    ~UserAccountViewModel() override;

    // Published state.
    const std::optional<CurrentUser>& currentUser() const { return m_currentUser; }
    bool isAuthenticating() const { return m_isAuthenticating; }
    bool isLoadingCurrentUser() const { return m_isLoadingCurrentUser; }
    bool isUpdatingProfile() const { return m_isUpdatingProfile; }
    bool isRequestingPasswordReset() const { return m_isRequestingPasswordReset; }
    bool isChangingPassword() const { return m_isChangingPassword; }
    bool isResendingVerification() const { return m_isResendingVerification; }
    bool isDeactivating() const { return m_isDeactivating; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& noticeMessage() const { return m_noticeMessage; }
    // A user is loaded and its role is `guest`.
    bool isGuestAccount() const;

    // Screens clear the messages, and the change-password screen sets its own mismatch text.
    void setErrorMessage(std::optional<QString> message);
    void setNoticeMessage(std::optional<QString> message);

    // Called after a successful deactivation (the coordinator reports the session end). When
    // unset, the view model signs out itself.
    void setOnAccountDeactivated(std::function<void()> handler);

    // Where the signed-in user's stored ID ("user_id") is read for the identity check after a
    // load; by default the application's standard defaults, where UserStorage keeps it.
    using StoredUserIDSource = std::function<std::optional<QString>()>;
    void setStoredUserIDSource(StoredUserIDSource source);

    const std::shared_ptr<UserAccountUseCases>& useCases() const { return m_useCases; }
    SessionManager* sessionManager() const;

    // Operations.
    QCoro::Task<> logIn(LoginInput input);
    QCoro::Task<> registerAccount(RegisterInput input);
    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> updateProfile(UserProfile profile);
    QCoro::Task<> resendVerificationEmail();
    QCoro::Task<> requestPasswordReset(QString email);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<> deactivateAccount();

    // Forgets the user and both messages; progress flags are left alone.
    void resetState();

signals:
    void currentUserChanged();
    void isAuthenticatingChanged(bool value);
    void isLoadingCurrentUserChanged(bool value);
    void isUpdatingProfileChanged(bool value);
    void isRequestingPasswordResetChanged(bool value);
    void isChangingPasswordChanged(bool value);
    void isResendingVerificationChanged(bool value);
    void isDeactivatingChanged(bool value);
    void isGuestAccountChanged(bool value);
    void errorMessageChanged();
    void noticeMessageChanged();

private:
    enum class SignInKind { password, registration, google };
    QCoro::Task<> signIn(SignInKind kind, std::optional<LoginInput> login, std::optional<RegisterInput> registration);
    QCoro::Task<QString> requestGoogleIDToken();
    void handleError(const std::exception_ptr& error);
    void setCurrentUser(std::optional<CurrentUser> user);
    void setFlag(bool& flag, bool value, void (UserAccountViewModel::*changed)(bool));
    std::optional<QString> storedUserID() const;

    template <typename Result>
    using OperationSuccess = typename detail::OperationSuccess<Result>::type;
    // A user operation behind its progress flag: one at a time, both messages cleared as it
    // starts, a failure reported, the result handed to `succeeded`. Nothing is touched once the
    // view model is gone, also when `succeeded` itself ends it.
    template <typename Result>
    QCoro::Task<> runFlaggedOperation(bool& flag, void (UserAccountViewModel::*changed)(bool),
                                      std::function<QCoro::Task<Result>(const UserAccountUseCases&)> start,
                                      OperationSuccess<Result> succeeded);

    std::shared_ptr<UserAccountUseCases> m_useCases;
    QPointer<SessionManager> m_sessionManager;
    std::shared_ptr<platform::GoogleSignInProviding> m_googleSignIn;
    std::function<void()> m_onAccountDeactivated;
    StoredUserIDSource m_storedUserIDSource;

    std::optional<CurrentUser> m_currentUser;
    bool m_isAuthenticating = false;
    bool m_isLoadingCurrentUser = false;
    bool m_isUpdatingProfile = false;
    bool m_isRequestingPasswordReset = false;
    bool m_isChangingPassword = false;
    bool m_isResendingVerification = false;
    bool m_isDeactivating = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_noticeMessage;
};

} // namespace velmor
