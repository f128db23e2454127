#include "AccountScreenFixture.h"
#include "backend/AuthError.h"
#include "features/account/presentation/ForgotPasswordView.h"
#include "features/account/presentation/MacAuthView.h"
#include "features/account/presentation/MacPrimaryButtonStyle.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace velmor;

namespace {

class MacAuthViewTest : public velmor::test::AccountScreenFixture {
protected:
    MacAuthViewTest()
    {
        view.resize(900, 720);
        view.show();
    }

    QLineEdit* field(const char* name) { return child<QLineEdit>(view, name); }
    QLabel* label(const char* name) { return child<QLabel>(view, name); }
    QPushButton* button(const char* name) { return child<QPushButton>(view, name); }
    void type(const char* fieldName, const QString& text) { QTest::keyClicks(field(fieldName), text); }
    void click(const char* buttonName) { QTest::mouseClick(button(buttonName), Qt::LeftButton); }

    MacAuthView view{&viewModel};
};

} // namespace

TEST_F(MacAuthViewTest, OpensInLogInModeWithNothingShowing)
{
    EXPECT_TRUE(view.isLogin());
    EXPECT_TRUE(field("loginUsernameOrEmailField")->isVisible());
    EXPECT_FALSE(field("registerUsernameField")->isVisible());
    EXPECT_EQ(button("modeSwitchButton")->text(), QStringLiteral("Need an account? Sign Up"));
    for (const char* name : {"loginEmailError", "loginPasswordError", "loginMessage"})
        EXPECT_FALSE(label(name)->isVisible()) << name;
    auto* submit = child<MacPrimaryButton>(view, "loginSubmitButton");
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_FALSE(submit->isLoading());
    EXPECT_EQ(field("loginPasswordField")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(view.isShowingForgotPassword());
}

TEST_F(MacAuthViewTest, LogInChecksBothFieldsAndSendsTrimmedIdentifierWithPasswordAsTyped)
{
    const struct {
        const char* identifier;
        const char* password;
        bool identifierError;
        bool passwordError;
    } cases[] = {
        {"   ", "", true, true},
        {"", "pw", true, false},
        {"demo", "", false, true},
        {"  demo@example.com  ", " ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("identifier '") + c.identifier + "', password '" + c.password + "'");
        field("loginUsernameOrEmailField")->clear();
        field("loginPasswordField")->clear();
        repository->calls.clear();
        type("loginUsernameOrEmailField", QString::fromLatin1(c.identifier));
        type("loginPasswordField", QString::fromLatin1(c.password));
        click("loginSubmitButton");

        EXPECT_EQ(showsText(label("loginEmailError"), QStringLiteral("Please enter your email or username.")), c.identifierError);
        EXPECT_EQ(showsText(label("loginPasswordError"), QStringLiteral("Please enter a password.")), c.passwordError);
        const bool sent = !c.identifierError && !c.passwordError;
        EXPECT_EQ(repository->calls.contains(QStringLiteral("login")), sent);
        if (sent) {
            ASSERT_TRUE(repository->lastLogin);
            EXPECT_EQ(repository->lastLogin->usernameOrEmail, QStringLiteral("demo@example.com"));
            EXPECT_EQ(repository->lastLogin->password, QStringLiteral(" "));
            EXPECT_TRUE(repository->lastLogin->locale.timeZone.has_value());
        }
    }
}

TEST_F(MacAuthViewTest, SignUpChecksAllThreeFields)
{
    click("modeSwitchButton");
    ASSERT_FALSE(view.isLogin());
    EXPECT_EQ(button("modeSwitchButton")->text(), QStringLiteral("Already have an account? Log In"));

    click("registerSubmitButton");
    EXPECT_TRUE(showsText(label("registerUsernameError"), QStringLiteral("Please enter a username.")));
    EXPECT_TRUE(showsText(label("registerEmailError"), QStringLiteral("Please enter an email address.")));
    EXPECT_TRUE(showsText(label("registerPasswordError"), QStringLiteral("Please enter a password.")));
    EXPECT_TRUE(repository->calls.isEmpty());

    type("registerUsername" "Field", QStringLiteral("  ann  "));
    type("registerEmailField", QStringLiteral("ann@example"));
    type("registerPasswordField", QStringLiteral("secret"));
    click("registerSubmitButton");
    EXPECT_TRUE(showsText(label("registerEmailError"), QStringLiteral("Please enter a valid email address.")));
    EXPECT_FALSE(label("registerUsernameError")->isVisible());
    EXPECT_TRUE(repository->calls.isEmpty());

    field("registerEmailField")->clear();
    type("registerEmailField", QStringLiteral("  ann@example.com "));
    click("registerSubmitButton");
    ASSERT_TRUE(repository->lastRegistration);
    EXPECT_EQ(repository->lastRegistration->username, QStringLiteral("ann"));
    EXPECT_EQ(repository->lastRegistration->email, QStringLiteral("ann@example.com"));
    EXPECT_EQ(repository->lastRegistration->password, QStringLiteral("secret"));
    EXPECT_FALSE(repository->lastRegistration->invitationCode);
}

TEST(MacAuthViewEmailCheck, AcceptsExactlyTheAddressPattern)
{
    const struct {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@b.c", true},          {"first.last@sub.example.org", true}, {"a@@b..c", true}, {"a@..c", true},
        {"a@b", false},           {"a@.c", false},                      {"@b.c", false},   {"a@b.", false},
        {"a b@c.d", false},       {"ab@c.d e", false},                  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacAuthView::isValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
    // Whitespace beyond ASCII counts as whitespace too.
    EXPECT_FALSE(MacAuthView::isValidEmailAddress(QStringLiteral("a@b.c") + QChar(0x00A0) + QStringLiteral("d")));
    EXPECT_FALSE(MacAuthView::isValidEmailAddress(QStringLiteral("a@b.c\nd")));
}

TEST_F(MacAuthViewTest, TypingClearsItsFieldErrorAndTheRedMessageButKeepsANotice)
{
    click("loginSubmitButton");
    viewModel.setErrorMessage(QStringLiteral("Invalid credentials"));
    ASSERT_TRUE(showsText(label("loginMessage"), QStringLiteral("Invalid credentials")));

    type("loginUsernameOrEmailField", QStringLiteral("d"));
    EXPECT_FALSE(view.loginEmailError());
    EXPECT_FALSE(label("loginEmailError")->isVisible());
    EXPECT_TRUE(view.loginPasswordError()) << "the other field's error stays";
    EXPECT_FALSE(viewModel.errorMessage());
    EXPECT_FALSE(label("loginMessage")->isVisible());

    viewModel.setNoticeMessage(QStringLiteral("验证邮件已发送。"));
    type("loginPasswordField", QStringLiteral("p"));
    EXPECT_FALSE(view.loginPasswordError());
    EXPECT_TRUE(showsText(label("loginMessage"), QStringLiteral("验证邮件已发送。")));
}

TEST_F(MacAuthViewTest, SwitchingModesClearsErrorsAndMessagesButKeepsTexts)
{
    type("loginUsernameOrEmailField", QStringLiteral("kept"));
    click("loginSubmitButton"); // password error
    viewModel.setNoticeMessage(QStringLiteral("notice"));

    click("modeSwitchButton");
    EXPECT_FALSE(view.loginPasswordError());
    EXPECT_FALSE(viewModel.noticeMessage());
    type("registerUsernameField", QStringLiteral("ann"));
    click("registerSubmitButton");
    ASSERT_TRUE(view.registerEmailError());

    click("modeSwitchButton");
    EXPECT_TRUE(view.isLogin());
    EXPECT_FALSE(view.registerEmailError());
    EXPECT_EQ(field("loginUsernameOrEmailField")->text(), QStringLiteral("kept"));
    EXPECT_EQ(field("registerUsernameField")->text(), QStringLiteral("ann"));
}

TEST_F(MacAuthViewTest, MessageAreaPrefersANonEmptyErrorAndShowsTextPlainly)
{
    viewModel.setNoticeMessage(QStringLiteral("Saved"));
    viewModel.setErrorMessage(QString());
    EXPECT_TRUE(showsText(label("loginMessage"), QStringLiteral("Saved")));

    const QString markup = QStringLiteral("<h1>502 Bad Gateway</h1><img src=x>");
    viewModel.setErrorMessage(markup);
    EXPECT_TRUE(showsText(label("loginMessage"), markup));
}

TEST_F(MacAuthViewTest, WhileSigningInOnlyTheGoogleAndSubmitButtonsAreDisabled)
{
    auto gate = holdRepository();
    type("loginUsernameOrEmailField", QStringLiteral("demo"));
    type("loginPasswordField", QStringLiteral("pw"));
    click("loginSubmitButton");
    ASSERT_TRUE(viewModel.isAuthenticating());

    auto* submit = child<MacPrimaryButton>(view, "loginSubmitButton");
    EXPECT_TRUE(submit->isLoading());
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(button("googleSignInButton")->isEnabled());
    EXPECT_TRUE(button("modeSwitchButton")->isEnabled());
    EXPECT_TRUE(button("forgotPasswordButton")->isEnabled());
    EXPECT_TRUE(field("loginUsernameOrEmailField")->isEnabled());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isAuthenticating(); }));
    EXPECT_FALSE(submit->isLoading());
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_TRUE(button("googleSignInButton")->isEnabled());
}

TEST_F(MacAuthViewTest, ServiceFailureShowsInTheVisibleFormsMessageArea)
{
    repository->session = []() -> AuthenticatedSession { throw AuthError::invalidCredentials(); };
    type("loginUsernameOrEmailField", QStringLiteral("demo"));
    type("loginPasswordField", QStringLiteral("wrong"));
    click("loginSubmitButton");
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isAuthenticating(); }));
    EXPECT_TRUE(showsText(label("loginMessage"), AuthError::invalidCredentials().localizedDescription()));
    EXPECT_EQ(field("loginPasswordField")->text(), QStringLiteral("wrong"));
}

TEST_F(MacAuthViewTest, ShowPasswordAndReturnKey)
{
    type("loginPasswordField", QStringLiteral("pw"));
    QCheckBox* toggle = child<QCheckBox>(view, "loginShowPasswordToggle");
    toggle->click();
    EXPECT_EQ(field("loginPasswordField")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field("loginPasswordField")->text(), QStringLiteral("pw"));
    toggle->click();
    EXPECT_EQ(field("loginPasswordField")->echoMode(), QLineEdit::Password);

    type("loginUsernameOrEmailField", QStringLiteral("demo"));
    QTest::keyClick(field("loginPasswordField"), Qt::Key_Return);
    QTest::keyClick(field("loginUsernameOrEmailField"), Qt::Key_Return);
    EXPECT_TRUE(repository->calls.isEmpty());
    EXPECT_FALSE(view.loginEmailError());
}

TEST_F(MacAuthViewTest, ForgotPasswordClearsMessagesAndPresentsTheSheetOnTheSameViewModel)
{
    viewModel.setErrorMessage(QStringLiteral("old failure"));
    click("forgotPasswordButton");
    EXPECT_FALSE(viewModel.errorMessage());
    ASSERT_TRUE(view.isShowingForgotPassword());
    ForgotPasswordView* sheet = view.forgotPasswordView();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());

    // The sheet works on the same view model: its request reaches this repository.
    QTest::keyClicks(child<QLineEdit>(*sheet, "forgotPasswordEmailField"), QStringLiteral("a@b.c"));
    QTest::mouseClick(child<QPushButton>(*sheet, "requestResetButton"), Qt::LeftButton);
    EXPECT_EQ(repository->lastResetEmail, QStringLiteral("a@b.c"));

    QTest::mouseClick(child<QPushButton>(*sheet, "forgotPasswordCloseButton"), Qt::LeftButton);
    EXPECT_FALSE(view.isShowingForgotPassword());
    EXPECT_FALSE(viewModel.noticeMessage()) << "closing the sheet clears its messages";

    // A new sheet each time.
    click("forgotPasswordButton");
    ASSERT_NE(view.forgotPasswordView(), nullptr);
    EXPECT_TRUE(child<QLineEdit>(*view.forgotPasswordView(), "forgotPasswordEmailField")->text().isEmpty());
}

TEST_F(MacAuthViewTest, RendersALaidOutCard)
{
    // Screenshots land in the build directory, where a person can look at them.
    const QString buildDir = QStringLiteral(VELMOR_BINARY_DIR);
    const QString folder = QDir::cleanPath(QDir(buildDir).filePath(QStringLiteral("screenshots")));
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct {
        const char* file;
        bool login;
        bool withErrors;
    } states[] = {
        {"mac-auth-view-login.png", true, false},
        {"mac-auth-view-signup.png", false, false},
        // Every error and a long service message: the card grows instead of overlapping rows.
        {"mac-auth-view-signup-errors.png", false, true},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.file);
        const bool login = state.login;
        if (view.isLogin() != login)
            view.switchMode();
        if (state.withErrors) {
            view.submitRegistration();
            viewModel.setErrorMessage(QStringLiteral("The service could not be reached. Check the connection and try again in a moment."));
        }
        QApplication::processEvents();
        const QImage image = view.grab().toImage();
        const QString path = QDir(folder).filePath(QString::fromLatin1(state.file));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        std::cout << "screenshot: " << path.toStdString() << std::endl;

        EXPECT_EQ(image.size(), view.size() * image.devicePixelRatio());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 50) << "the picture is nearly uniform";

        // The card is centred, 400 wide and at least 560 high, and every control lies inside it,
        // one below the other.
        QWidget* card = child<QWidget>(view, "authCard");
        const QRect cardRect(card->mapTo(&view, QPoint(0, 0)), card->size());
        EXPECT_EQ(cardRect.width(), MacAuthView::windowWidth);
        EXPECT_GE(cardRect.height(), MacAuthView::windowHeight);
        EXPECT_NEAR(cardRect.center().x(), view.rect().center().x(), 2);
        const std::vector<const char*> order = login
            ? std::vector<const char*>{"googleSignInButton", "loginUsernameOrEmailField", "loginPasswordField",
                                       "loginShowPasswordToggle", "forgotPasswordButton", "loginSubmitButton", "modeSwitchButton"}
            : std::vector<const char*>{"googleSignInButton", "registerUsernameField", "registerEmailField",
                                       "registerPasswordField", "registerShowPasswordToggle", "registerSubmitButton", "modeSwitchButton"};
        int previousBottom = -1;
        for (const char* name : order) {
            QWidget* widget = child<QWidget>(view, name);
            ASSERT_TRUE(widget->isVisible()) << name;
            const QRect r(widget->mapTo(&view, QPoint(0, 0)), widget->size());
            EXPECT_FALSE(r.isEmpty()) << name;
            EXPECT_GE(r.width(), widget->minimumSizeHint().width()) << name << " is squeezed";
            EXPECT_TRUE(cardRect.contains(r)) << name;
            EXPECT_GT(r.top(), previousBottom) << name << " overlaps the control above it";
            previousBottom = r.bottom();
        }
        // The submit button shows its gradient: blue on the left half.
        QWidget* submit = child<QWidget>(view, login ? "loginSubmitButton" : "registerSubmitButton");
        const QPoint left = submit->mapTo(&view, QPoint(12, submit->height() / 2)) * image.devicePixelRatio();
        const QColor pixel = image.pixelColor(left);
        EXPECT_GT(pixel.blue(), 200);
        EXPECT_LT(pixel.red(), 100);
    }
}
