#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmor {

class ActivityIndicator;
class UserAccountViewModel;

// The password-reset sheet: the user gives an e-mail address and asks the service to send a
// reset link. After a successful request the field and the button give way to a confirmation.
// Return in the field does nothing; the close button (or Escape) closes the sheet, and closing it
// clears the view model's messages.
//
// Object names: "forgotPasswordEmailField", "requestResetButton", "forgotPasswordCloseButton",
// "forgotPasswordConfirmation", "forgotPasswordError", "forgotPasswordProgress".
class ForgotPasswordView : public QDialog {
    Q_OBJECT
public:
    explicit ForgotPasswordView(UserAccountViewModel* viewModel, QWidget* parent = nullptr);

    QString email() const;
    // "Request Reset" is enabled: not requesting, and the trimmed address is not empty.
    bool canRequest() const;
    void requestReset();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void clearMessages();

    QPointer<UserAccountViewModel> m_viewModel;
    QLineEdit* m_email;
    QLabel* m_confirmation;
    QLabel* m_error;
    QPushButton* m_requestButton;
    QWidget* m_progress;
    ActivityIndicator* m_spinner;
};

} // namespace velmor
