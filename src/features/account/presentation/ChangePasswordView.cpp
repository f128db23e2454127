#include "features/account/presentation/ChangePasswordView.h"

#include "features/account/presentation/AccountStyle.h"
#include "features/account/presentation/AccountSymbol.h"
#include "features/account/presentation/ActivityIndicator.h"
#include "features/account/presentation/UserAccountViewModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmor {

namespace {

using TextStyle = AccountStyle::TextStyle;

// The message banner: the tint at 10 % behind a rounded rectangle (radius 8).
class Banner : public QWidget {
public:
    using QWidget::QWidget;
    void setTint(const QColor& tint)
    {
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_tint;
        fill.setAlphaF(0.1);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }

private:
    QColor m_tint;
};

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

ChangePasswordView::ChangePasswordView(UserAccountViewModel* viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("changePasswordView"));
    setFixedSize(400, 450);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    column->addWidget(AccountStyle::plainLabel(tr("Change Password"), TextStyle::title2, this));
    column->addWidget(divider(this));

    m_oldPassword = passwordField(QStringLiteral("currentPasswordField"), QStringLiteral("Enter current password"));
    m_newPassword = passwordField(QStringLiteral("newPasswordField"), QStringLiteral("Enter new password"));
    m_confirmPassword = passwordField(QStringLiteral("confirmPasswordField"), QStringLiteral("Confirm new password"));
    auto* groups = new QVBoxLayout;
    groups->setSpacing(16);
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"Current Password", m_oldPassword}, {"New Password", m_newPassword}, {"Confirm New Password", m_confirmPassword}};
    for (const auto& [title, field] : fields) {
        auto* group = new QVBoxLayout;
        group->setSpacing(6);
        QLabel* label = AccountStyle::plainLabel(QString::fromLatin1(title), TextStyle::headline, this);
        QFont medium = label->font();
        medium.setWeight(QFont::Medium);
        label->setFont(medium);
        label->setBuddy(field);
        group->addWidget(label);
        group->addWidget(field);
        groups->addLayout(group);
    }
    column->addLayout(groups);

    auto* banner = new Banner(this);
    m_banner = banner;
    m_banner->setObjectName(QStringLiteral("messageBanner"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 8, 12, 8);
    m_bannerSymbol = new QLabel(m_banner);
    m_bannerSymbol->setFixedSize(16, 16);
    bannerRow->addWidget(m_bannerSymbol, 0, Qt::AlignTop);
    m_bannerText = AccountStyle::plainLabel(QString(), TextStyle::callout, m_banner);
    m_bannerText->setObjectName(QStringLiteral("messageBannerText"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerRow->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    column->addStretch(1);
    column->addWidget(divider(this));

    auto* buttons = new QHBoxLayout;
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("changePasswordProgress"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(new ActivityIndicator(13, m_progress));
    QLabel* updating = AccountStyle::plainLabel(tr("Updating password…"), TextStyle::body, m_progress);
    AccountStyle::setTextColor(updating, AccountStyle::secondaryText(this));
    progressRow->addWidget(updating);
    buttons->addWidget(m_progress);
    buttons->addStretch(1);

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ChangePasswordView::dismissRequested);
    buttons->addWidget(cancel);

    m_submitButton = new QPushButton(tr("Change Password"), this);
    m_submitButton->setObjectName(QStringLiteral("changePasswordButton"));
    m_submitButton->setAutoDefault(false);
    m_submitButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 5px 14px; }"
        "QPushButton:pressed { background: %2; }"
        "QPushButton:disabled { background: palette(mid); color: palette(window); }")
                                      .arg(AccountStyle::systemBlue().name(), AccountStyle::systemBlue().darker(120).name()));
    connect(m_submitButton, &QPushButton::clicked, this, [this] {
        if (canSubmit())
            submit();
    });
    buttons->addWidget(m_submitButton);
    column->addLayout(buttons);

    // Return in a field is handled (and consumed) by eventFilter, so it never reaches the page.
    for (QLineEdit* field : {m_oldPassword, m_newPassword, m_confirmPassword}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, &ChangePasswordView::refresh);
    }

    auto* sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    sendShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendShortcut, &QShortcut::activated, this, [this] {
        if (canSubmit())
            submit();
    });
    auto* sendShortcutEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    sendShortcutEnter->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendShortcutEnter, &QShortcut::activated, sendShortcut, &QShortcut::activated);
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    cancelShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancelShortcut, &QShortcut::activated, this, &ChangePasswordView::dismissRequested);

    if (m_viewModel) {
        connect(m_viewModel, &UserAccountViewModel::errorMessageChanged, this, &ChangePasswordView::refresh);
        connect(m_viewModel, &UserAccountViewModel::noticeMessageChanged, this, &ChangePasswordView::refresh);
        connect(m_viewModel, &UserAccountViewModel::isChangingPasswordChanged, this, &ChangePasswordView::refresh);
    }
    refresh();
}

QLineEdit* ChangePasswordView::passwordField(const QString& objectName, const QString& placeholder)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

bool ChangePasswordView::canSubmit() const
{
    return !m_oldPassword->text().isEmpty() && !m_newPassword->text().isEmpty() && !m_confirmPassword->text().isEmpty()
        && !(m_viewModel && m_viewModel->isChangingPassword());
}

std::optional<ChangePasswordView::Field> ChangePasswordView::focusedField() const
{
    if (m_oldPassword->hasFocus())
        return Field::oldPassword;
    if (m_newPassword->hasFocus())
        return Field::newPassword;
    if (m_confirmPassword->hasFocus())
        return Field::confirmPassword;
    return std::nullopt;
}

void ChangePasswordView::submit()
{
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (!m_viewModel)
        return;
    m_viewModel->setErrorMessage(std::nullopt);
    m_viewModel->setNoticeMessage(std::nullopt);
    if (m_newPassword->text() != m_confirmPassword->text()) {
        m_viewModel->setErrorMessage(QStringLiteral("Passwords do not match."));
        return;
    }
    m_viewModel->changePassword(m_oldPassword->text(), m_newPassword->text());
}

void ChangePasswordView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && m_viewModel) {
        m_viewModel->setErrorMessage(std::nullopt);
        m_viewModel->setNoticeMessage(std::nullopt);
    }
}

bool ChangePasswordView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    if (watched == m_oldPassword)
        m_newPassword->setFocus(Qt::TabFocusReason);
    else if (watched == m_newPassword)
        m_confirmPassword->setFocus(Qt::TabFocusReason);
    else if (watched == m_confirmPassword && canSubmit())
        submit();
    else if (watched != m_confirmPassword)
        return QWidget::eventFilter(watched, event);
    return true;
}

void ChangePasswordView::keyPressEvent(QKeyEvent* event)
{
    // Return that no field took: start at the first field.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && !focusedField()) {
        m_oldPassword->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChangePasswordView::refresh()
{
    const std::optional<QString> error = m_viewModel ? m_viewModel->errorMessage() : std::nullopt;
    const std::optional<QString> notice = m_viewModel ? m_viewModel->noticeMessage() : std::nullopt;
    if (error || notice) {
        const bool isError = error.has_value();
        const QColor tint = isError ? AccountStyle::systemRed() : AccountStyle::systemGreen();
        static_cast<Banner*>(m_banner)->setTint(tint);
        m_bannerSymbol->setPixmap(AccountSymbol::pixmap(isError ? QStringLiteral("exclamationmark.triangle.fill")
                                                                : QStringLiteral("checkmark.circle.fill"),
                                                        tint, 16, devicePixelRatioF()));
        m_bannerText->setText(isError ? *error : *notice);
        AccountStyle::setTextColor(m_bannerText, tint);
    }
    m_banner->setVisible(error || notice);
    m_progress->setVisible(m_viewModel && m_viewModel->isChangingPassword());
    m_submitButton->setEnabled(canSubmit());
}

} // namespace velmor
