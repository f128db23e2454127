#include "features/account/presentation/MacAuthView.h"

#include "features/account/domain/LoginInput.h"
#include "features/account/domain/RegisterInput.h"
#include "features/account/domain/UserAccountLocaleContext.h"
#include "features/account/presentation/AccountStyle.h"
#include "features/account/presentation/AccountSymbol.h"
#include "features/account/presentation/ForgotPasswordView.h"
#include "features/account/presentation/MacCustomInputField.h"
#include "features/account/presentation/MacPrimaryButtonStyle.h"
#include "features/account/presentation/UserAccountViewModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velmor {

namespace {

using TextStyle = AccountStyle::TextStyle;

// The card: the window-background colour in a rounded rectangle (radius 15), no border or shadow.
class AuthCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 15, 15);
        painter.fillPath(path, palette().color(QPalette::Window));
    }
};

// "Sign in with Google": the mark and the title centred on the control-background colour in a
// rounded rectangle (radius 8) with a thin separator stroke. It shows no progress of its own.
class GoogleSignInButton : public QPushButton {
public:
    explicit GoogleSignInButton(QWidget* parent) : QPushButton(MacAuthView::tr("Sign in with Google"), parent)
    {
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        setFont(medium);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAutoDefault(false);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {18 + 8 + metrics.horizontalAdvance(text()) + 32, qMax(18, metrics.height()) + 2 * 10};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        QColor background = palette().color(QPalette::Button);
        if (isDown())
            background = background.darker(108);
        painter.fillPath(path, background);
        painter.setPen(QPen(AccountStyle::separator(this), hasFocus() ? 1.5 : 0.5));
        painter.drawPath(path);

        QColor textColor = palette().color(QPalette::ButtonText);
        if (!isEnabled())
            textColor.setAlphaF(0.45);
        const QFontMetrics metrics(font());
        const int contentWidth = 18 + 8 + metrics.horizontalAdvance(text());
        const int x = (width() - contentWidth) / 2;
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.drawPixmap(QPoint(x, (height() - 18) / 2), AccountSymbol::pixmap(QStringLiteral("google-icon"), textColor, 18, devicePixelRatioF()));
        painter.setOpacity(1.0);
        painter.setPen(textColor);
        painter.setFont(font());
        painter.drawText(QRect(x + 26, 0, width() - x - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// A plain button that reads as a link: coloured text, no bezel.
QPushButton* linkButton(const QString& title, const QColor& color, TextStyle style, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AccountStyle::font(style, button->font()));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px; color: %1; }"
                                         "QPushButton:focus { text-decoration: underline; }")
                              .arg(color.name()));
    return button;
}

QFrame* separatorLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AccountStyle::separator(parent));
    line->setPalette(palette);
    return line;
}

QWidget* withTopSpace(QWidget* content, int space, QWidget* parent, Qt::Alignment alignment = {})
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, space, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content, 0, alignment);
    return holder;
}

} // namespace

MacAuthView::MacAuthView(UserAccountViewModel* viewModel, QWidget* parent) : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("macAuthView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addStretch(1);
    outer->addWidget(buildCard(), 0, Qt::AlignHCenter);
    outer->addStretch(1);

    if (m_viewModel) {
        connect(m_viewModel, &UserAccountViewModel::isAuthenticatingChanged, this, &MacAuthView::refreshProgress);
        connect(m_viewModel, &UserAccountViewModel::errorMessageChanged, this, &MacAuthView::refreshMessages);
        connect(m_viewModel, &UserAccountViewModel::noticeMessageChanged, this, &MacAuthView::refreshMessages);
    }
    refreshMode();
    refreshFieldErrors();
    refreshMessages();
    refreshProgress();
}

MacAuthView::~MacAuthView() = default;

QWidget* MacAuthView::buildCard()
{
    auto* card = new AuthCard(this);
    card->setObjectName(QStringLiteral("authCard"));
    card->setFixedWidth(windowWidth);
    // The card keeps its height unless its content needs more (large fonts): then it grows
    // rather than overlapping its rows.
    card->setMinimumHeight(windowHeight);
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(0);
    cardLayout->addStretch(1);

    auto* column = new QWidget(card);
    auto* items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(25);

    m_googleButton = new GoogleSignInButton(column);
    m_googleButton->setObjectName(QStringLiteral("googleSignInButton"));
    connect(m_googleButton, &QPushButton::clicked, this, [this] {
        if (m_viewModel)
            m_viewModel->signInWithGoogle();
    });
    items->addWidget(m_googleButton);

    auto* separatorRow = new QHBoxLayout;
    separatorRow->setSpacing(12);
    separatorRow->addWidget(separatorLine(column), 1);
    QLabel* orUseEmail = AccountStyle::plainLabel(QStringLiteral("or use email"), TextStyle::caption, column);
    AccountStyle::setTextColor(orUseEmail, AccountStyle::secondaryText(this));
    separatorRow->addWidget(orUseEmail);
    separatorRow->addWidget(separatorLine(column), 1);
    items->addLayout(separatorRow);

    m_loginForm = buildLoginForm();
    m_registerForm = buildRegisterForm();
    items->addWidget(m_loginForm);
    items->addWidget(m_registerForm);

    m_modeButton = linkButton(QString(), AccountStyle::systemBlue(), TextStyle::body, column);
    m_modeButton->setObjectName(QStringLiteral("modeSwitchButton"));
    connect(m_modeButton, &QPushButton::clicked, this, &MacAuthView::switchMode);
    items->addWidget(withTopSpace(m_modeButton, 10, column, Qt::AlignHCenter));

    cardLayout->addWidget(column);
    cardLayout->addStretch(1);
    return card;
}

QWidget* MacAuthView::fieldGroup(const QString& title, const QString& symbol, QLineEdit* field)
{
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* label = AccountStyle::plainLabel(title, TextStyle::subheadline, group);
    AccountStyle::setTextColor(label, AccountStyle::secondaryText(this));
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(new MacCustomInputField(symbol, field, group));
    return group;
}

QLabel* MacAuthView::errorLabel(const QString& objectName)
{
    QLabel* label = AccountStyle::plainLabel(QString(), TextStyle::caption);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    AccountStyle::setTextColor(label, AccountStyle::systemRed());
    label->hide();
    return label;
}

QLabel* MacAuthView::messageLabel(const QString& objectName)
{
    QLabel* label = errorLabel(objectName);
    label->setContentsMargins(0, 4, 0, 0);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void MacAuthView::clearErrorOnEdit(QLineEdit* field, std::optional<QString>& error)
{
    connect(field, &QLineEdit::textChanged, this, [this, &error] {
        error.reset();
        refreshFieldErrors();
        if (m_viewModel)
            m_viewModel->setErrorMessage(std::nullopt);
    });
}

QWidget* MacAuthView::buildLoginForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    m_loginUsernameOrEmail = new QLineEdit;
    m_loginUsernameOrEmail->setObjectName(QStringLiteral("loginUsernameOrEmailField"));
    m_loginUsernameOrEmail->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    layout->addWidget(fieldGroup(tr("Email or Username"), QStringLiteral("envelope"), m_loginUsernameOrEmail));

    m_loginEmailErrorLabel = errorLabel(QStringLiteral("loginEmailError"));
    layout->addWidget(m_loginEmailErrorLabel);

    m_loginPassword = new QLineEdit;
    m_loginPassword->setObjectName(QStringLiteral("loginPasswordField"));
    m_loginPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(fieldGroup(tr("Password"), QStringLiteral("lock"), m_loginPassword));

    m_loginShowPassword = new QCheckBox(tr("Show Password"));
    m_loginShowPassword->setObjectName(QStringLiteral("loginShowPasswordToggle"));
    m_loginShowPassword->setFont(AccountStyle::font(TextStyle::caption, m_loginShowPassword->font()));
    AccountStyle::setTextColor(m_loginShowPassword, AccountStyle::secondaryText(this));
    connect(m_loginShowPassword, &QCheckBox::toggled, this, [this](bool on) {
        m_loginPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    auto* toggleRow = new QHBoxLayout;
    toggleRow->addWidget(m_loginShowPassword);
    toggleRow->addStretch(1);
    layout->addLayout(toggleRow);

    m_loginPasswordErrorLabel = errorLabel(QStringLiteral("loginPasswordError"));
    layout->addWidget(m_loginPasswordErrorLabel);

    m_loginMessage = messageLabel(QStringLiteral("loginMessage"));
    layout->addWidget(m_loginMessage);

    QPushButton* forgot = linkButton(tr("Forgot Password?"), AccountStyle::systemBlue(), TextStyle::caption, form);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    connect(forgot, &QPushButton::clicked, this, &MacAuthView::presentForgotPassword);
    auto* forgotRow = new QWidget(form);
    auto* forgotLayout = new QHBoxLayout(forgotRow);
    forgotLayout->setContentsMargins(0, 4, 0, 0);
    forgotLayout->addStretch(1);
    forgotLayout->addWidget(forgot);
    layout->addWidget(forgotRow);

    m_loginSubmit = new MacPrimaryButton(tr("Log In"), form);
    m_loginSubmit->setObjectName(QStringLiteral("loginSubmitButton"));
    connect(m_loginSubmit, &QPushButton::clicked, this, &MacAuthView::submitLogin);
    layout->addWidget(withTopSpace(m_loginSubmit, 10, form));

    clearErrorOnEdit(m_loginUsernameOrEmail, m_loginEmailError);
    clearErrorOnEdit(m_loginPassword, m_loginPasswordError);
    return form;
}

QWidget* MacAuthView::buildRegisterForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("registerForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    m_registerUsername = new QLineEdit;
    m_registerUsername->setObjectName(QStringLiteral("registerUsernameField"));
    m_registerUsername->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    layout->addWidget(fieldGroup(tr("Username"), QStringLiteral("person"), m_registerUsername));
    m_registerUsernameErrorLabel = errorLabel(QStringLiteral("registerUsernameError"));
    layout->addWidget(m_registerUsernameErrorLabel);

    m_registerEmail = new QLineEdit;
    m_registerEmail->setObjectName(QStringLiteral("registerEmailField"));
    m_registerEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    layout->addWidget(fieldGroup(tr("Email"), QStringLiteral("envelope"), m_registerEmail));
    m_registerEmailErrorLabel = errorLabel(QStringLiteral("registerEmailError"));
    layout->addWidget(m_registerEmailErrorLabel);

    m_registerPassword = new QLineEdit;
    m_registerPassword->setObjectName(QStringLiteral("registerPasswordField"));
    m_registerPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(fieldGroup(tr("Password"), QStringLiteral("lock"), m_registerPassword));

    m_registerShowPassword = new QCheckBox(tr("Show Password"));
    m_registerShowPassword->setObjectName(QStringLiteral("registerShowPasswordToggle"));
    m_registerShowPassword->setFont(AccountStyle::font(TextStyle::caption, m_registerShowPassword->font()));
    AccountStyle::setTextColor(m_registerShowPassword, AccountStyle::secondaryText(this));
    connect(m_registerShowPassword, &QCheckBox::toggled, this, [this](bool on) {
        m_registerPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    layout->addWidget(m_registerShowPassword, 0, Qt::AlignHCenter);

    m_registerPasswordErrorLabel = errorLabel(QStringLiteral("registerPasswordError"));
    layout->addWidget(m_registerPasswordErrorLabel);

    m_registerMessage = messageLabel(QStringLiteral("registerMessage"));
    layout->addWidget(m_registerMessage);

    m_registerSubmit = new MacPrimaryButton(tr("Sign Up"), form);
    m_registerSubmit->setObjectName(QStringLiteral("registerSubmitButton"));
    connect(m_registerSubmit, &QPushButton::clicked, this, &MacAuthView::submitRegistration);
    layout->addWidget(withTopSpace(m_registerSubmit, 10, form));

    clearErrorOnEdit(m_registerUsername, m_registerUsernameError);
    clearErrorOnEdit(m_registerEmail, m_registerEmailError);
    clearErrorOnEdit(m_registerPassword, m_registerPasswordError);
    return form;
}

void MacAuthView::paintEvent(QPaintEvent*)
{
    // Fixed colours: the backdrop does not follow the dark appearance.
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(244 / 255.0, 248 / 255.0, 1.0));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(rect(), gradient);
}

bool MacAuthView::isValidEmailAddress(const QString& trimmedAddress)
{
    static const QRegularExpression pattern(QStringLiteral("^\\S+@\\S+\\.\\S+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(trimmedAddress).hasMatch();
}

void MacAuthView::clearMessages()
{
    if (!m_viewModel)
        return;
    m_viewModel->setErrorMessage(std::nullopt);
    m_viewModel->setNoticeMessage(std::nullopt);
}

void MacAuthView::submitLogin()
{
    m_loginEmailError.reset();
    m_loginPasswordError.reset();
    clearMessages();

    const QString identifier = m_loginUsernameOrEmail->text().trimmed();
    const QString password = m_loginPassword->text();
    if (identifier.isEmpty())
        m_loginEmailError = QStringLiteral("Please enter your email or username.");
    if (password.isEmpty())
        m_loginPasswordError = QStringLiteral("Please enter a password.");
    refreshFieldErrors();

    if (m_loginEmailError || m_loginPasswordError || !m_viewModel)
        return;
    m_viewModel->logIn(LoginInput{identifier, password, UserAccountLocaleContext::current()});
}

void MacAuthView::submitRegistration()
{
    m_registerUsernameError.reset();
    m_registerEmailError.reset();
    m_registerPasswordError.reset();
    clearMessages();

    const QString username = m_registerUsername->text().trimmed();
    const QString email = m_registerEmail->text().trimmed();
    const QString password = m_registerPassword->text();
    if (username.isEmpty())
        m_registerUsernameError = QStringLiteral("Please enter a username.");
    if (email.isEmpty())
        m_registerEmailError = QStringLiteral("Please enter an email address.");
    else if (!isValidEmailAddress(email))
        m_registerEmailError = QStringLiteral("Please enter a valid email address.");
    if (password.isEmpty())
        m_registerPasswordError = QStringLiteral("Please enter a password.");
    refreshFieldErrors();

    if (m_registerUsernameError || m_registerEmailError || m_registerPasswordError || !m_viewModel)
        return;
    m_viewModel->registerAccount(RegisterInput{username, email, password, UserAccountLocaleContext::current(), std::nullopt});
}

void MacAuthView::switchMode()
{
    m_isLogin = !m_isLogin;
    m_loginEmailError.reset();
    m_loginPasswordError.reset();
    m_registerUsernameError.reset();
    m_registerEmailError.reset();
    m_registerPasswordError.reset();
    clearMessages();
    refreshFieldErrors();
    refreshMode();
    emit isLoginChanged(m_isLogin);
}

void MacAuthView::presentForgotPassword()
{
    clearMessages();
    if (m_forgotPasswordView || !m_viewModel)
        return;
    auto* sheet = new ForgotPasswordView(m_viewModel, this);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_forgotPasswordView == sheet)
            m_forgotPasswordView = nullptr;
        sheet->deleteLater();
        setShowForgotPassword(false);
    });
    m_forgotPasswordView = sheet;
    setShowForgotPassword(true);
    sheet->open();
}

void MacAuthView::setShowForgotPassword(bool show)
{
    if (m_showForgotPassword == show)
        return;
    m_showForgotPassword = show;
    emit showForgotPasswordChanged(show);
}

void MacAuthView::refreshFieldErrors()
{
    const auto show = [](QLabel* label, const std::optional<QString>& error) {
        label->setText(error.value_or(QString()));
        label->setVisible(error.has_value());
    };
    show(m_loginEmailErrorLabel, m_loginEmailError);
    show(m_loginPasswordErrorLabel, m_loginPasswordError);
    show(m_registerUsernameErrorLabel, m_registerUsernameError);
    show(m_registerEmailErrorLabel, m_registerEmailError);
    show(m_registerPasswordErrorLabel, m_registerPasswordError);
}

void MacAuthView::refreshMessages()
{
    QString text;
    QColor color;
    if (m_viewModel) {
        const auto& error = m_viewModel->errorMessage();
        const auto& notice = m_viewModel->noticeMessage();
        if (error && !error->isEmpty()) {
            text = *error;
            color = AccountStyle::systemRed();
        } else if (notice && !notice->isEmpty()) {
            text = *notice;
            color = AccountStyle::systemGreen();
        }
    }
    for (QLabel* label : {m_loginMessage, m_registerMessage}) {
        label->setText(text);
        if (!text.isEmpty())
            AccountStyle::setTextColor(label, color);
        label->setVisible(!text.isEmpty());
    }
}

void MacAuthView::refreshProgress()
{
    const bool running = m_viewModel && m_viewModel->isAuthenticating();
    m_googleButton->setEnabled(!running);
    for (MacPrimaryButton* submit : {m_loginSubmit, m_registerSubmit}) {
        submit->setEnabled(!running);
        submit->setLoading(running);
    }
}

void MacAuthView::refreshMode()
{
    m_loginForm->setVisible(m_isLogin);
    m_registerForm->setVisible(!m_isLogin);
    m_modeButton->setText(m_isLogin ? tr("Need an account? Sign Up") : tr("Already have an account? Log In"));
}

} // namespace velmor
