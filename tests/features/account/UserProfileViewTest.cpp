#include "AccountScreenFixture.h"
#include "backend/AuthError.h"
#include "backend/ImageError.h"
#include "backend/RemoteImageService.h"
#include "features/account/presentation/UserProfileView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmor;
using velmor::test::demoUser;

namespace {

// Records the avatar URLs asked for and answers each with a small image.
class RecordingImageLoader : public RemoteImageServiceProtocol {
public:
    QStringList requested;
    QCoro::Task<QImage> fetchImage(QString urlText) override
    {
        requested << urlText;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        co_return image;
    }
};

CurrentUser userWith(std::optional<QString> fullName, std::optional<QString> username, std::optional<QString> email,
                     UserAccountRole role = UserAccountRole::user())
{
    CurrentUser user = demoUser();
    user.profile.fullName = std::move(fullName);
    user.username = std::move(username);
    user.email = std::move(email);
    user.role = role;
    return user;
}

class UserProfileViewTest : public velmor::test::AccountScreenFixture {
protected:
    UserProfileViewTest()
    {
        // A stored session, so that loading the user runs.
        session.sessionManager->saveSession(velmor::test::demoSession());
    }

    std::shared_ptr<RecordingImageLoader> loader = std::make_shared<RecordingImageLoader>();
};

} // namespace

TEST(ProfileCard, DisplayNameInitialAndSecondLine)
{
    const struct {
        CurrentUser user;
        const char* name;
        const char* initial;
        const char* secondLine; // nullptr: none
    } cases[] = {
        {userWith(QStringLiteral("  Ann Lee  "), QStringLiteral("ann"), QStringLiteral("ann@x.io")), "Ann Lee", "A", "ann@x.io"},
        {userWith(QStringLiteral("   "), QStringLiteral("bob"), std::nullopt), "bob", "B", nullptr},
        {userWith(std::nullopt, QString(), QStringLiteral(" carl@x.io ")), "carl@x.io", "C", " carl@x.io "},
        {userWith(std::nullopt, std::nullopt, std::nullopt), "User", "U", nullptr},
        {userWith(QString(), QString(), QString(), UserAccountRole::guest()), "Guest", "G", "Guest account"},
        {userWith(std::nullopt, std::nullopt, QStringLiteral("g@x.io"), UserAccountRole::guest()), "g@x.io", "G", "g@x.io"},
        {userWith(QStringLiteral("élodie"), std::nullopt, std::nullopt), "élodie", "É", nullptr},
        {userWith(QStringLiteral("e\u0301tienne"), std::nullopt, std::nullopt), "e\u0301tienne", "E\u0301", nullptr},
        {userWith(QStringLiteral("😀 smile"), std::nullopt, std::nullopt), "😀 smile", "😀", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileCard::displayName(c.user), QString::fromUtf8(c.name));
        EXPECT_EQ(ProfileCard::initial(ProfileCard::displayName(c.user)), QString::fromUtf8(c.initial));
        ProfileCard card(c.user, 80, std::make_shared<RecordingImageLoader>());
        card.show();
        auto* secondLine = card.findChild<QLabel*>(QStringLiteral("profileSecondLine"));
        ASSERT_NE(secondLine, nullptr);
        EXPECT_EQ(secondLine->isVisible(), c.secondLine != nullptr);
        if (c.secondLine)
            EXPECT_EQ(secondLine->text(), QString::fromUtf8(c.secondLine));
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("profileDisplayName"))->textFormat(), Qt::PlainText);
    }
}

TEST(ProfileCard, FetchesAvatarsOnlyFromHttpAndHttps)
{
    const struct {
        const char* url;
        bool fetched;
    } cases[] = {
        {"", false},
        {"file:///etc/passwd", false},
        {"qrc:/images/logo.png", false},
        {"ftp://cdn.example.com/a.png", false},
        {"javascript:alert(1)", false},
        {"not a url", false},
        {"https://cdn.example.com/a.png?sig=1", true},
        {"http://cdn.example.com/b.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto loader = std::make_shared<RecordingImageLoader>();
        CurrentUser user = demoUser();
        user.profile.avatarURL = QString::fromLatin1(c.url);
        ProfileCard card(user, 80, loader);
        EXPECT_EQ(loader->requested.size(), c.fetched ? 1 : 0);
        EXPECT_EQ(card.showsAvatarImage(), c.fetched) << "the loader answers at once";
    }
}

TEST(ProfileCard, AFailedOrOutdatedAvatarLeavesTheInitial)
{
    // A real downloader against a port where nobody listens.
    CurrentUser user = demoUser();
    user.profile.avatarURL = QStringLiteral("http://127.0.0.1:1/avatar.png");
    ProfileCard card(user, 80, std::make_shared<RemoteImageService>());
    QSignalSpy finished(&card, &ProfileCard::avatarLoadFinished);
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_FALSE(card.showsAvatarImage());

    // Changing to a user without an avatar drops any picture.
    auto loader = std::make_shared<RecordingImageLoader>();
    user.profile.avatarURL = QStringLiteral("https://cdn.example.com/a.png");
    ProfileCard second(user, 80, loader);
    ASSERT_TRUE(second.showsAvatarImage());
    user.profile.avatarURL.reset();
    second.setUser(user);
    EXPECT_FALSE(second.showsAvatarImage());
}

TEST_F(UserProfileViewTest, PageLoadsOnShowAndKeepsAKnownUserDuringAReload)
{
    auto gate = holdRepository();
    UserProfileView page(&viewModel, loader);
    page.show();
    EXPECT_EQ(repository->calls, QStringList{QStringLiteral("currentUser")});
    EXPECT_EQ(page.content(), UserProfileView::Content::progress);

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isLoadingCurrentUser(); }));
    EXPECT_EQ(page.content(), UserProfileView::Content::user);
    EXPECT_EQ(page.card()->user(), demoUser());

    // Shown again while the user is known: the row stays during the reload.
    holdRepository();
    page.hide();
    page.show();
    EXPECT_TRUE(viewModel.isLoadingCurrentUser());
    EXPECT_EQ(page.content(), UserProfileView::Content::user);
    repository->gate->open();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isLoadingCurrentUser(); }));
}

TEST_F(UserProfileViewTest, PageWithoutAUserShowsTheErrorOrNoData)
{
    repository->user = []() -> CurrentUser { throw AuthError::serverError(QStringLiteral("<b>down</b>")); };
    UserProfileView page(&viewModel, loader);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isLoadingCurrentUser(); }));
    auto* message = child<QLabel>(page, "profileMessage");
    EXPECT_EQ(page.content(), UserProfileView::Content::message);
    EXPECT_TRUE(showsText(message, *viewModel.errorMessage()));

    viewModel.setErrorMessage(std::nullopt);
    EXPECT_TRUE(showsText(message, QStringLiteral("No user data.")));
}

TEST_F(UserProfileViewTest, EditorStartsFromTheStoredNameAndClosesWithoutARequestWhenUnchanged)
{
    UserProfileView page(&viewModel, loader);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return viewModel.currentUser().has_value(); }));
    viewModel.setErrorMessage(QStringLiteral("earlier failure"));

    QTest::mouseClick(child<QWidget>(page, "profileRow"), Qt::LeftButton);
    UserProfileNameView* editor = page.nameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name(), QStringLiteral("demo")) << "no full name: the user name";
    EXPECT_EQ(editor->oldName(), QStringLiteral("demo"));
    EXPECT_FALSE(viewModel.errorMessage());

    repository->calls.clear();
    QTest::mouseClick(child<QPushButton>(*editor, "profileNameDoneButton"), Qt::LeftButton);
    EXPECT_FALSE(repository->calls.contains(QStringLiteral("updateProfile")));
    EXPECT_EQ(page.nameEditor(), nullptr);
}

TEST_F(UserProfileViewTest, EditorWithABlankNameCannotSave)
{
    CurrentUser user = demoUser();
    user.profile.fullName = QStringLiteral("   ");
    repository->user = [user] { return user; };
    UserProfileView page(&viewModel, loader);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return viewModel.currentUser().has_value(); }));
    page.pushNameEditor();
    UserProfileNameView* editor = page.nameEditor();
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(editor->name(), QStringLiteral("   "));
    EXPECT_FALSE(editor->isDoneEnabled());
    EXPECT_FALSE(child<QPushButton>(*editor, "profileNameDoneButton")->isEnabled());
    QTest::keyClick(child<QLineEdit>(*editor, "profileNameField"), Qt::Key_Return);
    EXPECT_FALSE(repository->calls.contains(QStringLiteral("updateProfile")));
    EXPECT_EQ(page.nameEditor(), editor);
}

TEST_F(UserProfileViewTest, SavingSendsTheTrimmedNameAndClosesOnlyOnSuccess)
{
    UserProfileView page(&viewModel, loader);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return viewModel.currentUser().has_value(); }));
    page.pushNameEditor();
    UserProfileNameView* editor = page.nameEditor();
    auto* field = child<QLineEdit>(*editor, "profileNameField");

    // A failure keeps the editor open with the typed text and shows the message.
    repository->updatedUser = []() -> CurrentUser { throw AuthError::serverError(QStringLiteral("try later")); };
    field->clear();
    QTest::keyClicks(field, QStringLiteral("  Ann Lee "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !viewModel.isUpdatingProfile(); }));
    ASSERT_TRUE(repository->lastProfile);
    EXPECT_EQ(repository->lastProfile->fullName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(repository->lastProfile->firstName, QStringLiteral("Ann Lee"));
    EXPECT_FALSE(repository->lastProfile->lastName);
    EXPECT_EQ(page.nameEditor(), editor);
    EXPECT_EQ(field->text(), QStringLiteral("  Ann Lee "));
    EXPECT_TRUE(showsText(child<QLabel>(*editor, "profileNameError"), *viewModel.errorMessage()));

    // Success closes it.
    CurrentUser renamed = demoUser();
    renamed.profile.fullName = QStringLiteral("Ann Lee");
    repository->updatedUser = [renamed] { return renamed; };
    repository->user = [renamed] { return renamed; };
    QTest::mouseClick(child<QPushButton>(*editor, "profileNameDoneButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.nameEditor() == nullptr; }));
    EXPECT_EQ(viewModel.currentUser()->profile.fullName, QStringLiteral("Ann Lee"));
}
