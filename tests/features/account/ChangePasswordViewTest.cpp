#include "AccountScreenFixture.h"
#include "features/account/presentation/ChangePasswordView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmor;

namespace {

class ChangePasswordViewTest : public velmor::test::AccountScreenFixture {
protected:
    ChangePasswordViewTest()
    {
        session.sessionManager->saveSession(velmor::test::demoSession());
        view.show();
        QApplication::setActiveWindow(&view);
    }

    QLineEdit* oldField() { return child<QLineEdit>(view, "currentPasswordField"); }
    QLineEdit* newField() { return child<QLineEdit>(view, "newPasswordField"); }
    QLineEdit* confirmField() { return child<QLineEdit>(view, "confirmPasswordField"); }
    QPushButton* submitButton() { return child<QPushButton>(view, "changePasswordButton"); }
    QLabel* bannerText() { return child<QLabel>(view, "messageBannerText"); }
    void fill(const QString& oldPassword, const QString& newPassword, const QString& confirmation)
    {
        for (auto [field, text] : {std::pair{oldField(), oldPassword}, {newField(), newPassword}, {confirmField(), confirmation}}) {
            field->clear();
            QTest::keyClicks(field, text);
        }
    }

    ChangePasswordView view{&viewModel};
};

} // namespace

TEST_F(ChangePasswordViewTest, SubmitNeedsThreeFilledFieldsSpacesIncluded)
{
    const struct {
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        bool enabled;
    } cases[] = {
        {"", "n", "n", false}, {"o", "", "n", false}, {"o", "n", "", false}, {" ", " ", " ", true}, {"o", "n", "n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oldPassword) + "|" + c.newPassword + "|" + c.confirmation);
        fill(QString::fromLatin1(c.oldPassword), QString::fromLatin1(c.newPassword), QString::fromLatin1(c.confirmation));
        EXPECT_EQ(view.canSubmit(), c.enabled);
        EXPECT_EQ(submitButton()->isEnabled(), c.enabled);
    }

    fill(QStringLiteral("o"), QStringLiteral("n"), QString());
    confirmField()->setFocus();
    QTest::keyClick(confirmField(), Qt::Key_Return);
    EXPECT_TRUE(repository->calls.isEmpty());
}

TEST_F(ChangePasswordViewTest, ReturnWalksTheFieldsAndTheLastOneSends)
{
    fill(QStringLiteral("old pw"), QStringLiteral("new pw"), QStringLiteral("new pw"));
    QApplication::focusWidget() ? QApplication::focusWidget()->clearFocus() : void();
    ASSERT_FALSE(view.focusedField());

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.focusedField(), ChangePasswordView::Field::oldPassword);
    QTest::keyClick(oldField(), Qt::Key_Return);
    EXPECT_EQ(view.focusedField(), ChangePasswordView::Field::newPassword);
    QTest::keyClick(newField(), Qt::Key_Return);
    EXPECT_EQ(view.focusedField(), ChangePasswordView::Field::confirmPassword);
    EXPECT_TRUE(repository->calls.isEmpty());
    QTest::keyClick(confirmField(), Qt::Key_Return);

    ASSERT_TRUE(repository->lastPasswordChange);
    EXPECT_EQ(repository->lastPasswordChange->first, QStringLiteral("old pw"));
    EXPECT_EQ(repository->lastPasswordChange->second, QStringLiteral("new pw"));
    EXPECT_FALSE(view.focusedField()) << "sending clears the focus";
}

TEST_F(ChangePasswordViewTest, MismatchIsCaughtHereAndNothingIsSent)
{
    fill(QStringLiteral("old"), QStringLiteral("Secret1"), QStringLiteral("secret1"));
    viewModel.setNoticeMessage(QStringLiteral("an older notice"));
    QTest::mouseClick(submitButton(), Qt::LeftButton);
    EXPECT_EQ(viewModel.errorMessage(), QStringLiteral("Passwords do not match."));
    EXPECT_FALSE(viewModel.noticeMessage());
    EXPECT_TRUE(showsText(bannerText(), QStringLiteral("Passwords do not match.")));
    EXPECT_TRUE(repository->calls.isEmpty());
    EXPECT_EQ(confirmField()->text(), QStringLiteral("secret1"));
}

TEST_F(ChangePasswordViewTest, ProgressThenTheViewModelsNoticeWithTheFieldsKept)
{
    auto gate = holdRepository();
    fill(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    oldField()->setFocus();
    QTest::keySequence(&view, QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(repository->calls, QStringList{QStringLiteral("changePassword")});
    EXPECT_TRUE(child<QWidget>(view, "changePasswordProgress")->isVisible());
    EXPECT_FALSE(submitButton()->isEnabled());
    EXPECT_TRUE(child<QPushButton>(view, "cancelButton")->isEnabled());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isChangingPassword(); }));
    EXPECT_FALSE(child<QWidget>(view, "changePasswordProgress")->isVisible());
    EXPECT_TRUE(showsText(bannerText(), QStringLiteral("密码已修改。")));
    EXPECT_EQ(newField()->text(), QStringLiteral("new"));
}

TEST_F(ChangePasswordViewTest, ShowingClearsMessagesAndCancelDismisses)
{
    view.hide();
    viewModel.setErrorMessage(QStringLiteral("left by another screen"));
    view.show();
    EXPECT_FALSE(viewModel.errorMessage());
    EXPECT_FALSE(child<QWidget>(view, "messageBanner")->isVisible());

    QSignalSpy dismissed(&view, &ChangePasswordView::dismissRequested);
    QTest::mouseClick(child<QPushButton>(view, "cancelButton"), Qt::LeftButton);
    // Shortcuts go to the active window only.
    QApplication::setActiveWindow(&view);
    oldField()->setFocus();
    QTest::keySequence(&view, QKeySequence(Qt::CTRL | Qt::Key_Escape));
    EXPECT_EQ(dismissed.count(), 2);
}
