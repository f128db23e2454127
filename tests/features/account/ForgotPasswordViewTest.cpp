#include "AccountScreenFixture.h"
#include "backend/UserAccountError.h"
#include "features/account/presentation/ForgotPasswordView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velmor;

namespace {

class ForgotPasswordViewTest : public velmor::test::AccountScreenFixture {
protected:
    ForgotPasswordViewTest() { sheet.show(); }

    QLineEdit* emailField() { return child<QLineEdit>(sheet, "forgotPasswordEmailField"); }
    QPushButton* requestButton() { return child<QPushButton>(sheet, "requestResetButton"); }
    QLabel* errorText() { return child<QLabel>(sheet, "forgotPasswordError"); }

    ForgotPasswordView sheet{&viewModel};
};

} // namespace

TEST_F(ForgotPasswordViewTest, RequestNeedsAnAddressAndSendsItAsTyped)
{
    EXPECT_FALSE(requestButton()->isEnabled());
    QTest::keyClicks(emailField(), QStringLiteral("   "));
    EXPECT_FALSE(requestButton()->isEnabled());

    // Return belongs to no button of the sheet.
    QTest::keyClicks(emailField(), QStringLiteral("a@b.c  "));
    QTest::keyClick(emailField(), Qt::Key_Return);
    EXPECT_TRUE(repository->calls.isEmpty());
    EXPECT_TRUE(sheet.isVisible());

    ASSERT_TRUE(requestButton()->isEnabled());
    QTest::mouseClick(requestButton(), Qt::LeftButton);
    EXPECT_EQ(repository->lastResetEmail, QStringLiteral("   a@b.c  "));
}

TEST_F(ForgotPasswordViewTest, ProgressThenConfirmationInPlaceOfTheForm)
{
    auto gate = holdRepository();
    QTest::keyClicks(emailField(), QStringLiteral("a@b.c"));
    QTest::mouseClick(requestButton(), Qt::LeftButton);
    EXPECT_TRUE(child<QWidget>(sheet, "forgotPasswordProgress")->isVisible());
    EXPECT_FALSE(requestButton()->isEnabled());

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isRequestingPasswordReset(); }));
    EXPECT_FALSE(child<QWidget>(sheet, "forgotPasswordProgress")->isVisible());
    EXPECT_FALSE(emailField()->isVisible());
    EXPECT_FALSE(requestButton()->isVisible());
    EXPECT_TRUE(showsText(child<QLabel>(sheet, "forgotPasswordConfirmation"),
                          QStringLiteral("We’ve sent a reset link if your account exists. Please check your email.")));

    // Closing clears the messages, so the next sheet starts with the form again.
    QTest::mouseClick(child<QPushButton>(sheet, "forgotPasswordCloseButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(viewModel.noticeMessage());
    EXPECT_FALSE(viewModel.errorMessage());
}

TEST_F(ForgotPasswordViewTest, FailureShowsUntilTheAddressChanges)
{
    repository->done = [] { throw UserAccountError::invalidInput(QStringLiteral("<b>邮箱</b>不能为空。")); };
    QTest::keyClicks(emailField(), QStringLiteral("a@b.c"));
    QTest::mouseClick(requestButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isRequestingPasswordReset(); }));
    EXPECT_TRUE(showsText(errorText(), QStringLiteral("<b>邮箱</b>不能为空。")));
    EXPECT_TRUE(emailField()->isVisible());

    QTest::keyClicks(emailField(), QStringLiteral("m"));
    EXPECT_FALSE(viewModel.errorMessage());
    EXPECT_FALSE(errorText()->isVisible());
}
