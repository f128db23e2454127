#include "app/shell/AccountWindows.h"
#include "app/shell/MyWindowController.h"
#include "app/shell/SimpleWindowController.h"
#include "app/shell/SitesWindowController.h"
#include "backend/SessionTestSupport.h"
#include "support/LoopbackServer.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace velmor {
namespace {

using test::LoopbackServer;

// Runs what was posted, deferred deletions included (processEvents alone leaves those).
void settle()
{
    LoopbackServer::waitUntil([] { return false; }, 30);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the contents it makes and remembers the last one.
struct Contents {
    int made = 0;
    QPointer<QWidget> last;
    MyWindowController::ContentFactory factory()
    {
        return [this] {
            ++made;
            last = new QLabel(QStringLiteral("content %1").arg(made));
            return last.data();
        };
    }
};

class FakeJournal : public QObject {
    Q_OBJECT
public:
    bool unsaved = false;
    QUuid token;
    bool hasUnsavedChanges() const { return unsaved; }
    void setClosePromptToken(QUuid value) { token = value; }
};

TEST(ManagedWindowTypes, IdentifiersRoundTrip)
{
    for (ManagedWindowType type : allManagedWindowTypes)
        EXPECT_EQ(managedWindowTypeFromString(toString(type)), type);
    EXPECT_EQ(toString(ManagedWindowType::custom), "CustomWindow");
    EXPECT_EQ(managedWindowTypeFromString(QStringLiteral("SitesWindow")), std::nullopt);
}

TEST(MyWindowControllers, AskingTwiceBringsTheSameWindowForward)
{
    MyWindowController controller;
    Contents contents;
    using Open = std::function<AuxiliaryWindow*(MyWindowController&, const MyWindowController::ContentFactory&)>;
    const std::vector<std::pair<const char*, Open>> kinds{
        {"journal", [](auto& c, auto& f) { return c.openJournalWindow(f); }},
        {"calendar", [](auto& c, auto& f) { return c.openCalendarWindow(f); }},
        {"reminder", [](auto& c, auto& f) { return c.openReminderWindow(f); }},
        {"settings", [](auto& c, auto& f) { return c.openSettingsWindow(f); }},
        {"learning", [](auto& c, auto& f) { return c.openLearningWindow(f); }},
        {"members", [](auto& c, auto& f) { return c.openProjectMembersWindow(f); }},
        {"notes", [](auto& c, auto& f) { return c.openProjectNotesWindow(f); }},
    };
    for (const auto& [name, open] : kinds) {
        const int before = contents.made;
        AuxiliaryWindow* first = open(controller, contents.factory());
        AuxiliaryWindow* second = open(controller, contents.factory());
        EXPECT_EQ(first, second) << name;
        EXPECT_TRUE(second->isVisible()) << name;
        EXPECT_EQ(contents.made, before + 1) << name << ": no second content";
    }
    EXPECT_EQ(controller.window(ManagedWindowType::custom)->identifier(), "CustomWindow");
}

TEST(MyWindowControllers, HiddenWindowsAreReplacedOrBroughtBackByKind)
{
    MyWindowController controller;
    Contents contents;

    AuxiliaryWindow* journal = controller.openJournalWindow(contents.factory());
    journal->hide();
    QPointer<AuxiliaryWindow> oldJournal(journal);
    AuxiliaryWindow* newJournal = controller.openJournalWindow(contents.factory());
    settle();
    EXPECT_TRUE(oldJournal.isNull()) << "a hidden journal is replaced";
    EXPECT_TRUE(newJournal->isVisible());

    AuxiliaryWindow* learning = controller.openLearningWindow(contents.factory());
    learning->showMinimized();
    EXPECT_EQ(controller.openLearningWindow(contents.factory()), learning);
    EXPECT_FALSE(learning->isMinimized());
    learning->hide();
    EXPECT_EQ(controller.openLearningWindow(contents.factory()), learning);
    EXPECT_TRUE(learning->isVisible());

    QPointer<AuxiliaryWindow> viewer(controller.openImageViewerWindow(contents.factory()));
    AuxiliaryWindow* secondViewer = controller.openImageViewerWindow(contents.factory());
    settle();
    EXPECT_TRUE(viewer.isNull()) << "the image viewer is always replaced";
    EXPECT_TRUE(secondViewer->isVisible());

    AuxiliaryWindow* library = controller.openProjectLibraryWindow(QStringLiteral("Alpha"), contents.factory());
    QPointer<QWidget> alphaContent = contents.last;
    EXPECT_EQ(controller.openProjectLibraryWindow(QStringLiteral("Beta"), contents.factory()), library);
    settle();
    EXPECT_EQ(library->windowTitle(), "Beta");
    EXPECT_EQ(library->content(), contents.last.data());
    EXPECT_TRUE(alphaContent.isNull());
}

TEST(MyWindowControllers, JournalWithUnsavedTextRefusesToClose)
{
    MyWindowController controller;
    Contents contents;
    FakeJournal journalModel;
    journalModel.unsaved = true;
    AuxiliaryWindow* window =
        controller.openJournalWindow(contents.factory(), MyWindowController::journalCloseHandler(&journalModel));

    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(journalModel.token.isNull()) << "the journal is asked to prompt";
    EXPECT_EQ(controller.window(ManagedWindowType::journal), window);

    journalModel.unsaved = false;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(controller.window(ManagedWindowType::journal), nullptr);

    // A handler whose view model is gone lets the window close.
    auto gone = std::make_unique<FakeJournal>();
    gone->unsaved = true;
    auto handler = MyWindowController::journalCloseHandler(gone.get());
    gone.reset();
    EXPECT_TRUE(handler());
}

TEST(MyWindowControllers, ResetDropsEveryWindowAndItsContent)
{
    MyWindowController controller;
    SimpleWindowController voice;
    Contents contents;
    FakeJournal journalModel;
    journalModel.unsaved = true; // not asked: the session is over
    QPointer<AuxiliaryWindow> journal(
        controller.openJournalWindow(contents.factory(), MyWindowController::journalCloseHandler(&journalModel)));
    QPointer<QWidget> journalContent = contents.last;
    QPointer<AuxiliaryWindow> settings(controller.openSettingsWindow(contents.factory()));
    QPointer<AuxiliaryWindow> voiceWindow(voice.openVoiceWindow(contents.factory()));
    QPointer<QWidget> voiceContent = contents.last;

    AccountWindows::resetAll();
    settle();
    for (const auto& gone : {QPointer<QWidget>(journal), QPointer<QWidget>(settings), QPointer<QWidget>(voiceWindow),
                             journalContent, voiceContent})
        EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(controller.window(ManagedWindowType::journal), nullptr);
    EXPECT_EQ(voice.audioWindow(), nullptr);

    const int before = contents.made;
    AuxiliaryWindow* fresh = controller.openJournalWindow(contents.factory());
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(contents.made, before + 1) << "the next request builds a new window";
}

TEST(SimpleWindowControllers, ANewVoiceWindowReplacesTheOld)
{
    SimpleWindowController voice;
    Contents contents;
    QPointer<AuxiliaryWindow> first(voice.openVoiceWindow(contents.factory()));
    AuxiliaryWindow* second = voice.openVoiceWindow(contents.factory());
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(voice.audioWindow(), second);
    EXPECT_EQ(second->size(), QSize(450, 650));
    second->close();
    EXPECT_EQ(voice.audioWindow(), nullptr);
}

class SitesWindows : public testing::Test, public test::SessionFixture {};

TEST_F(SitesWindows, SigningOutClosesTheWindowAndDropsItsContent)
{
    signIn();
    SitesWindowController controller;
    Contents contents;
    QPointer<AuxiliaryWindow> window(controller.showWindow(contents.factory(), &manager));
    QPointer<QWidget> content = contents.last;
    EXPECT_TRUE(controller.isWindowOpen());
    EXPECT_EQ(controller.showWindow(contents.factory(), &manager), window.data());
    EXPECT_EQ(contents.made, 1);

    manager.signOut();
    LoopbackServer::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }, 1000);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(content.isNull());
    EXPECT_FALSE(controller.isWindowOpen());

    signIn();
    controller.showWindow(contents.factory(), &manager);
    EXPECT_EQ(contents.made, 2) << "a new window with new content";
}

} // namespace
} // namespace velmor

#include "WindowControllerTests.moc"
