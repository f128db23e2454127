#include "app/shell/MyWindowController.h"

#include "app/shell/AccountWindows.h"

#include <QApplication>
#include <QTimer>

namespace velmor {

MyWindowController::MyWindowController(QObject* parent)
    : QObject(parent)
{
    AccountWindows::registerController(this, [this] { reset(); });
}

MyWindowController::~MyWindowController()
{
    AccountWindows::unregisterController(this);
    reset();
}

AuxiliaryWindow* MyWindowController::openJournalWindow(const ContentFactory& content, CloseHandler shouldClose)
{
    return open(ManagedWindowType::journal, {tr("Journal"), {600, 700}, {480, 600}, {}, Reuse::forwardWhenVisible},
                content, std::move(shouldClose));
}

AuxiliaryWindow* MyWindowController::openCalendarWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::calendar,
                {tr("Calendar"), {700, 750}, {500, 600}, {1100, 1000}, Reuse::forwardWhenVisible}, content);
}

AuxiliaryWindow* MyWindowController::openReminderWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::reminder,
                {tr("Reminder"), {700, 750}, {500, 600}, {1100, 1000}, Reuse::forwardWhenVisible}, content);
}

AuxiliaryWindow* MyWindowController::openSettingsWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::settings, {{}, {800, 600}, {700, 500}, {1200, 900}, Reuse::forwardWhenVisible},
                content);
}

AuxiliaryWindow* MyWindowController::openLearningWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::custom, {tr("Learning"), {720, 820}, {560, 620}, {1200, 1200}, Reuse::forwardAlways},
                content);
}

AuxiliaryWindow* MyWindowController::openProjectLibraryWindow(const QString& title, const ContentFactory& content)
{
    return open(ManagedWindowType::projectLibrary,
                {title, {1280, 820}, {900, 620}, {1800, 1200}, Reuse::replaceContent, QSize(1440, 900)}, content);
}

AuxiliaryWindow* MyWindowController::openProjectMembersWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::projectMembers,
                {tr("Project Members"), {460, 620}, {420, 520}, {900, 1000}, Reuse::forwardAlways}, content);
}

AuxiliaryWindow* MyWindowController::openProjectNotesWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::projectNotes,
                {tr("Project Notes"), {820, 760}, {460, 620}, {1200, 1200}, Reuse::forwardAlways}, content);
}

AuxiliaryWindow* MyWindowController::openImageViewerWindow(const ContentFactory& content)
{
    return open(ManagedWindowType::audio, {{}, {1000, 700}, {}, {}, Reuse::replaceAlways}, content);
}

AuxiliaryWindow* MyWindowController::open(ManagedWindowType type, const Settings& settings,
                                          const ContentFactory& content, CloseHandler shouldClose)
{
    if (AuxiliaryWindow* existing = window(type)) {
        switch (settings.reuse) {
        case Reuse::forwardWhenVisible:
            if (existing->isVisible()) {
                existing->bringForward();
                return existing;
            }
            break;
        case Reuse::forwardAlways:
            existing->bringForward();
            return existing;
        case Reuse::replaceContent:
            existing->setWindowTitle(settings.title);
            existing->setContent(content ? content() : nullptr);
            existing->bringForward();
            return existing;
        case Reuse::replaceAlways:
            break;
        }
        forget(type);
        dropWindow(existing);
    }

    auto* window = new AuxiliaryWindow();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(settings.title);
    if (!settings.minimum.isEmpty())
        window->setMinimumSize(settings.minimum);
    if (!settings.maximum.isEmpty())
        window->setMaximumSize(settings.maximum);
    window->setGeometry(AuxiliaryWindow::centredRect(settings.size, settings.fallbackFrame));
    window->setIdentifier(toString(type));
    if (shouldClose)
        m_closeHandlers[type] = std::move(shouldClose);
    QPointer<MyWindowController> self(this);
    window->shouldClose = [self, window] { return !self || self->windowShouldClose(window); };
    window->willClose = [self, window] {
        if (self)
            self->windowWillClose(window);
    };
    window->setContent(content ? content() : nullptr);
    m_windows[type] = window;
    window->bringForward();

    if (type == ManagedWindowType::journal) {
        QPointer<AuxiliaryWindow> weakWindow(window);
        QTimer::singleShot(0, this, [this, weakWindow, type] {
            if (weakWindow && this->window(type) == weakWindow && weakWindow->isVisible() && !weakWindow->isFullScreen())
                weakWindow->showFullScreen();
        });
    }
    return window;
}

void MyWindowController::closeJournalWindow()
{
    m_closeHandlers.erase(ManagedWindowType::journal);
    if (AuxiliaryWindow* journal = window(ManagedWindowType::journal)) {
        forget(ManagedWindowType::journal);
        dropWindow(journal);
    }
}

void MyWindowController::closeCalendarWindow()
{
    if (AuxiliaryWindow* calendar = window(ManagedWindowType::calendar)) {
        forget(ManagedWindowType::calendar);
        dropWindow(calendar);
    }
}

AuxiliaryWindow* MyWindowController::window(ManagedWindowType type) const
{
    const auto found = m_windows.find(type);
    return found == m_windows.end() ? nullptr : found->second.data();
}

bool MyWindowController::windowShouldClose(const QWidget* window) const
{
    const auto type = managedWindowTypeFromString(window ? window->objectName() : QString());
    if (!type)
        return true;
    const auto handler = m_closeHandlers.find(*type);
    if (handler == m_closeHandlers.end() || !handler->second)
        return true;
    return handler->second();
}

void MyWindowController::windowWillClose(const QWidget* window)
{
    if (!window || window->objectName().isEmpty())
        return;
    if (const auto type = managedWindowTypeFromString(window->objectName())) {
        // The window is closed and no longer ours: the next request builds a new one, and the
        // closed one is released with its content.
        if (this->window(*type) == window) {
            forget(*type);
            m_closeHandlers.erase(*type);
            dropWindow(const_cast<QWidget*>(window));
        }
    }
}

void MyWindowController::forget(ManagedWindowType type)
{
    m_windows.erase(type);
}

void MyWindowController::reset()
{
    auto windows = std::move(m_windows);
    m_windows.clear();
    m_closeHandlers.clear();
    for (auto& [type, window] : windows)
        dropWindow(window);
}

} // namespace velmor
