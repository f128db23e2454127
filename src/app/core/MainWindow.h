#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;

namespace velmor {

class AppViewModel;
class MainView;

// The application's main window: the root content view and the menu commands. "Check for
// Updates…" is always available; "Quick Journal Entry…" (Ctrl+Shift+J) only while a user is
// signed in and a quick-journal capture can be opened. "Quick Chat" shows or hides the quick-chat
// panel where no tray icon can. "Quit" ends the application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppViewModel& appViewModel, MainView* content, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainView* mainView() const { return m_mainView; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* quickJournalEntryAction() const { return m_quickJournalEntry; }
    QAction* quickChatAction() const { return m_quickChat; }

    void setCheckForUpdatesHandler(std::function<void()> handler);
    // Opens a quick-journal capture; without one (or while signed out) the item is disabled.
    void setQuickChatHandler(std::function<void()> handler);
    void setQuickJournalHandler(std::function<void()> handler);
    // Shown only on a desktop without a tray, where it stands in for the status item; enabled
    // while the status item would be shown.
    void setQuickChatEnabled(bool enabled);

signals:
    // The window was first put on screen (its first expose).
    void firstExposed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshQuickJournalEntry();

    QPointer<AppViewModel> m_appViewModel;
    MainView* m_mainView = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_quickJournalEntry = nullptr;
    QAction* m_quickChat = nullptr;
    std::function<void()> m_checkForUpdatesHandler;
    std::function<void()> m_quickChatHandler;
    std::function<void()> m_quickJournalHandler;
    bool m_hasBeenExposed = false;
};

} // namespace velmor
