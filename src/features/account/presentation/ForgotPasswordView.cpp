#include "features/account/presentation/ForgotPasswordView.h"

#include "features/account/presentation/AccountStyle.h"
#include "features/account/presentation/AccountSymbol.h"
#include "features/account/presentation/ActivityIndicator.h"
#include "features/account/presentation/UserAccountViewModel.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor {

namespace {

using TextStyle = AccountStyle::TextStyle;

QWidget* withSideMargins(QWidget* content, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(content);
    return holder;
}

} // namespace

ForgotPasswordView::ForgotPasswordView(UserAccountViewModel* viewModel, QWidget* parent)
    : QDialog(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("forgotPasswordView"));
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* topRow = new QHBoxLayout;
    topRow->addStretch(1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("forgotPasswordCloseButton"));
    close->setIcon(AccountSymbol::icon(QStringLiteral("xmark"), AccountStyle::labelText(this), 16));
    close->setFlat(true);
    close->setAutoDefault(false);
    close->setToolTip(tr("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    topRow->addWidget(close);
    column->addLayout(topRow);

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("forgotPasswordEmailField"));
    m_email->setPlaceholderText(tr("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addWidget(withSideMargins(m_email, this));

    m_confirmation = AccountStyle::plainLabel(tr("We’ve sent a reset link if your account exists. Please check your email."),
                                              TextStyle::body, this);
    m_confirmation->setObjectName(QStringLiteral("forgotPasswordConfirmation"));
    m_confirmation->setWordWrap(true);
    m_confirmation->setAlignment(Qt::AlignHCenter);
    column->addWidget(withSideMargins(m_confirmation, this));

    m_error = AccountStyle::plainLabel(QString(), TextStyle::body, this);
    m_error->setObjectName(QStringLiteral("forgotPasswordError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    AccountStyle::setTextColor(m_error, AccountStyle::systemRed());
    column->addWidget(withSideMargins(m_error, this));

    m_requestButton = new QPushButton(tr("Request Reset"), this);
    m_requestButton->setObjectName(QStringLiteral("requestResetButton"));
    m_requestButton->setAutoDefault(false);
    connect(m_requestButton, &QPushButton::clicked, this, &ForgotPasswordView::requestReset);
    column->addWidget(m_requestButton, 0, Qt::AlignHCenter);

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("forgotPasswordProgress"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ActivityIndicator(16, m_progress);
    progressRow->addWidget(m_spinner);
    progressRow->addWidget(AccountStyle::plainLabel(tr("Requesting…"), TextStyle::body, m_progress));
    column->addWidget(m_progress, 0, Qt::AlignHCenter);

    column->addStretch(1);

    // Return in the field belongs to no button of this sheet.
    connect(m_email, &QLineEdit::textChanged, this, [this] {
        clearMessages();
        refresh();
    });
    if (m_viewModel) {
        connect(m_viewModel, &UserAccountViewModel::errorMessageChanged, this, &ForgotPasswordView::refresh);
        connect(m_viewModel, &UserAccountViewModel::noticeMessageChanged, this, &ForgotPasswordView::refresh);
        connect(m_viewModel, &UserAccountViewModel::isRequestingPasswordResetChanged, this, &ForgotPasswordView::refresh);
    }
    refresh();
}

QString ForgotPasswordView::email() const
{
    return m_email->text();
}

bool ForgotPasswordView::canRequest() const
{
    if (!m_viewModel || m_viewModel->isRequestingPasswordReset())
        return false;
    return !m_email->text().trimmed().isEmpty();
}

void ForgotPasswordView::requestReset()
{
    if (!canRequest())
        return;
    // The address goes as typed; the account layer checks it.
    m_viewModel->requestPasswordReset(m_email->text());
}

void ForgotPasswordView::clearMessages()
{
    if (!m_viewModel)
        return;
    m_viewModel->setErrorMessage(std::nullopt);
    m_viewModel->setNoticeMessage(std::nullopt);
}

void ForgotPasswordView::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        clearMessages();
}

void ForgotPasswordView::refresh()
{
    const bool sent = m_viewModel && m_viewModel->noticeMessage().has_value();
    const std::optional<QString> error = m_viewModel ? m_viewModel->errorMessage() : std::nullopt;
    const bool requesting = m_viewModel && m_viewModel->isRequestingPasswordReset();

    m_email->parentWidget()->setVisible(!sent);
    m_confirmation->parentWidget()->setVisible(sent);
    m_error->setText(error.value_or(QString()));
    m_error->parentWidget()->setVisible(error.has_value());
    m_requestButton->setVisible(!sent);
    m_requestButton->setEnabled(canRequest());
    m_progress->setVisible(requesting);
}

} // namespace velmor
