#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmor {

class ActivityIndicator;
class UserAccountViewModel;

// The change-password page: the current password, the new one and the new one again. It checks
// that the two new passwords match; everything else is the view model's. Return walks the
// fields and sends from the last; Ctrl+Return sends, Ctrl+Escape and "Cancel" go back
// (`dismissRequested`). Showing the page clears the view model's messages.
//
// Object names: "currentPasswordField", "newPasswordField", "confirmPasswordField",
// "changePasswordButton", "cancelButton", "messageBanner", "changePasswordProgress".
class ChangePasswordView : public QWidget {
    Q_OBJECT
public:
    enum class Field { oldPassword, newPassword, confirmPassword };

    explicit ChangePasswordView(UserAccountViewModel* viewModel, QWidget* parent = nullptr);

    // All three fields hold text (spaces count) and no change runs.
    bool canSubmit() const;
    // Clears focus and messages; a mismatch shows "Passwords do not match.", otherwise the change
    // starts with the current and the new password as typed.
    void submit();
    // The password field that has the keyboard focus.
    std::optional<Field> focusedField() const;

signals:
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* passwordField(const QString& objectName, const QString& placeholder);
    void refresh();

    QPointer<UserAccountViewModel> m_viewModel;
    QLineEdit* m_oldPassword;
    QLineEdit* m_newPassword;
    QLineEdit* m_confirmPassword;
    QWidget* m_banner;
    QLabel* m_bannerSymbol;
    QLabel* m_bannerText;
    QWidget* m_progress;
    QPushButton* m_submitButton;
};

} // namespace velmor
