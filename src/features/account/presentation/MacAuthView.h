#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmor {

class ForgotPasswordView;
class MacPrimaryButton;
class UserAccountViewModel;

// The screen a signed-out user sees in the main window: a card on which the user signs in with
// Google, logs in with an e-mail address or user name and a password, or signs up, and from which
// the password-reset sheet opens. It owns only its field texts, field errors, mode and whether
// the sheet is up; all account work goes through the view model, whose progress flag, error and
// notice it shows. Nothing here reacts to a successful sign-in: the host replaces the screen.
//
// Widgets carry object names for tests and UI automation: "loginUsernameOrEmailField",
// "loginPasswordField", "loginSubmitButton", "registerUsernameField", "registerEmailField",
// "registerPasswordField", "registerSubmitButton", "googleSignInButton", "modeSwitchButton",
// "forgotPasswordButton", the toggles "loginShowPasswordToggle" and "registerShowPasswordToggle",
// the error labels named after their fields' errors ("loginEmailError", …) and the message
// labels "loginMessage" and "registerMessage".
class MacAuthView : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 400;
    static constexpr int windowHeight = 560;

    explicit MacAuthView(UserAccountViewModel* viewModel, QWidget* parent = nullptr);
    ~MacAuthView() override;

    bool isLogin() const { return m_isLogin; }
    bool isShowingForgotPassword() const { return m_showForgotPassword; }
    // The reset sheet while it is up.
    ForgotPasswordView* forgotPasswordView() const { return m_forgotPasswordView; }

    const std::optional<QString>& loginEmailError() const { return m_loginEmailError; }
    const std::optional<QString>& loginPasswordError() const { return m_loginPasswordError; }
    const std::optional<QString>& registerUsernameError() const { return m_registerUsernameError; }
    const std::optional<QString>& registerEmailError() const { return m_registerEmailError; }
    const std::optional<QString>& registerPasswordError() const { return m_registerPasswordError; }

    // "Log In": checks both fields and, when both pass, starts the log-in.
    void submitLogin();
    // "Sign Up": checks the three fields and, when all pass, starts the registration.
    void submitRegistration();
    // Flips the mode; clears the field errors and both messages, keeps the texts.
    void switchMode();
    // "Forgot Password?": clears both messages and presents the reset sheet.
    void presentForgotPassword();

    // The sign-up address check: one or more non-whitespace characters, "@", one or more, ".",
    // one or more, and nothing else.
    static bool isValidEmailAddress(const QString& trimmedAddress);

signals:
    void isLoginChanged(bool isLogin);
    void showForgotPasswordChanged(bool isShowing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildCard();
    QWidget* buildLoginForm();
    QWidget* buildRegisterForm();
    QWidget* fieldGroup(const QString& title, const QString& symbol, QLineEdit* field);
    QLabel* errorLabel(const QString& objectName);
    QLabel* messageLabel(const QString& objectName);
    void clearErrorOnEdit(QLineEdit* field, std::optional<QString>& error);
    void clearMessages();
    void setShowForgotPassword(bool show);

    void refreshFieldErrors();
    void refreshMessages();
    void refreshProgress();
    void refreshMode();

    QPointer<UserAccountViewModel> m_viewModel;
    bool m_isLogin = true;
    bool m_showForgotPassword = false;
    std::optional<QString> m_loginEmailError;
    std::optional<QString> m_loginPasswordError;
    std::optional<QString> m_registerUsernameError;
    std::optional<QString> m_registerEmailError;
    std::optional<QString> m_registerPasswordError;

    QPushButton* m_googleButton = nullptr;
    QWidget* m_loginForm = nullptr;
    QWidget* m_registerForm = nullptr;
    QPushButton* m_modeButton = nullptr;

    QLineEdit* m_loginUsernameOrEmail = nullptr;
    QLineEdit* m_loginPassword = nullptr;
    QCheckBox* m_loginShowPassword = nullptr;
    QLabel* m_loginEmailErrorLabel = nullptr;
    QLabel* m_loginPasswordErrorLabel = nullptr;
    QLabel* m_loginMessage = nullptr;
    MacPrimaryButton* m_loginSubmit = nullptr;

    QLineEdit* m_registerUsername = nullptr;
    QLineEdit* m_registerEmail = nullptr;
    QLineEdit* m_registerPassword = nullptr;
    QCheckBox* m_registerShowPassword = nullptr;
    QLabel* m_registerUsernameErrorLabel = nullptr;
    QLabel* m_registerEmailErrorLabel = nullptr;
    QLabel* m_registerPasswordErrorLabel = nullptr;
    QLabel* m_registerMessage = nullptr;
    MacPrimaryButton* m_registerSubmit = nullptr;

    QPointer<ForgotPasswordView> m_forgotPasswordView;
};

} // namespace velmor
