#include "app/core/MainWindow.h"

#include "app/core/AppViewModel.h"
#include "app/core/MainView.h"

#include <QAction>
#include <QApplication>
#include <QExposeEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace velmor {

MainWindow::MainWindow(AppViewModel& appViewModel, MainView* content, QWidget* parent)
    : QMainWindow(parent), m_appViewModel(&appViewModel), m_mainView(content)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Velmor"));
    setCentralWidget(content);
    resize(1200, 800);

    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("Velmor"));
    m_checkForUpdates = appMenu->addAction(tr("Check for Updates…"));
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdatesAction"));
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        if (m_checkForUpdatesHandler)
            m_checkForUpdatesHandler();
    });
    m_quickChat = appMenu->addAction(tr("Quick Chat"));
    m_quickChat->setObjectName(QStringLiteral("quickChatAction"));
    m_quickChat->setVisible(false);
    m_quickChat->setEnabled(false);
    connect(m_quickChat, &QAction::triggered, this, [this] {
        if (m_quickChatHandler)
            m_quickChatHandler();
    });
    appMenu->addSeparator();
    QAction* quit = appMenu->addAction(tr("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    QMenu* journalMenu = menuBar()->addMenu(tr("Journal"));
    m_quickJournalEntry = journalMenu->addAction(tr("Quick Journal Entry…"));
    m_quickJournalEntry->setObjectName(QStringLiteral("quickJournalEntryAction"));
    m_quickJournalEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    m_quickJournalEntry->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quickJournalEntry, &QAction::triggered, this, [this] {
        if (m_quickJournalHandler && m_appViewModel && m_appViewModel->isLoggedIn())
            m_quickJournalHandler();
    });
    connect(&appViewModel, &AppViewModel::isLoggedInChanged, this, &MainWindow::refreshQuickJournalEntry);
    connect(&appViewModel, &AppViewModel::accountRuntimeInstalled, this, &MainWindow::refreshQuickJournalEntry);
    refreshQuickJournalEntry();
}

MainWindow::~MainWindow() = default;

void MainWindow::setCheckForUpdatesHandler(std::function<void()> handler)
{
    m_checkForUpdatesHandler = std::move(handler);
}

void MainWindow::setQuickChatHandler(std::function<void()> handler)
{
    m_quickChatHandler = std::move(handler);
    m_quickChat->setVisible(bool(m_quickChatHandler));
}

void MainWindow::setQuickChatEnabled(bool enabled)
{
    m_quickChat->setEnabled(enabled);
}

void MainWindow::setQuickJournalHandler(std::function<void()> handler)
{
    m_quickJournalHandler = std::move(handler);
    refreshQuickJournalEntry();
}

void MainWindow::refreshQuickJournalEntry()
{
    m_quickJournalEntry->setEnabled(m_appViewModel && m_appViewModel->isLoggedIn() && m_quickJournalHandler);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_hasBeenExposed && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_hasBeenExposed && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        m_hasBeenExposed = true;
        windowHandle()->removeEventFilter(this);
        emit firstExposed();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace velmor
