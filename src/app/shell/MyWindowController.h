#pragma once

#include "app/shell/AuxiliaryWindow.h"
#include "app/shell/ManagedWindowType.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <map>

namespace velmor {

// Keeps at most one auxiliary window per kind for the view that owns it. Asking again for a
// kind whose window is open brings that window forward instead of making a second one; the
// kind's rule says what happens to a hidden window. Windows are made from a content factory
// that is called only when a new window is really built.
class MyWindowController : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;
    // Asked before the window of its kind closes; false keeps it open.
    using CloseHandler = std::function<bool()>;

    explicit MyWindowController(QObject* parent = nullptr);
    ~MyWindowController() override;

    // Each returns the window now showing the kind.
    AuxiliaryWindow* openJournalWindow(const ContentFactory& content, CloseHandler shouldClose = {});
    AuxiliaryWindow* openCalendarWindow(const ContentFactory& content);
    AuxiliaryWindow* openReminderWindow(const ContentFactory& content);
    AuxiliaryWindow* openSettingsWindow(const ContentFactory& content);
    AuxiliaryWindow* openLearningWindow(const ContentFactory& content);
    AuxiliaryWindow* openProjectLibraryWindow(const QString& title, const ContentFactory& content);
    AuxiliaryWindow* openProjectMembersWindow(const ContentFactory& content);
    AuxiliaryWindow* openProjectNotesWindow(const ContentFactory& content);
    AuxiliaryWindow* openImageViewerWindow(const ContentFactory& content);

    void closeJournalWindow();
    void closeCalendarWindow();

    AuxiliaryWindow* window(ManagedWindowType type) const;

    // Whether the window may close: its kind's handler answers, every other window may.
    bool windowShouldClose(const QWidget* window) const;
    void windowWillClose(const QWidget* window);

    // Drops every window with its content, without asking the close handlers (the end of an
    // account session): nothing of the previous user stays behind, and the next request of any
    // kind builds a new window.
    void reset();

    // The journal's close handler: while `viewModel` lives and holds unsaved text, it raises
    // the view model's close prompt (a new token) and keeps the window open.
    template <class JournalModel>
    static CloseHandler journalCloseHandler(JournalModel* viewModel)
    {
        QPointer<JournalModel> weak(viewModel);
        return [weak]() {
            if (!weak || !weak->hasUnsavedChanges())
                return true;
            weak->setClosePromptToken(QUuid::createUuid());
            return false;
        };
    }

private:
    enum class Reuse { forwardWhenVisible, forwardAlways, replaceContent, replaceAlways };
    struct Settings {
        QString title;
        QSize size;
        QSize minimum;
        QSize maximum; // empty: none
        Reuse reuse = Reuse::forwardWhenVisible;
        QSize fallbackFrame = QSize(1200, 800);
    };

    AuxiliaryWindow* open(ManagedWindowType type, const Settings& settings, const ContentFactory& content,
                          CloseHandler shouldClose = {});
    void forget(ManagedWindowType type);

    std::map<ManagedWindowType, QPointer<AuxiliaryWindow>> m_windows;
    std::map<ManagedWindowType, CloseHandler> m_closeHandlers;
};

} // namespace velmor
