#include "app/shell/SitesWindowController.h"

#include "app/shell/AccountWindows.h"
#include "backend/SessionManager.h"

#include <QApplication>
#include <QTimer>

namespace velmor {

SitesWindowController::SitesWindowController(QObject* parent)
    : QObject(parent)
{
    AccountWindows::registerController(this, [this] { reset(); });
}

SitesWindowController::~SitesWindowController()
{
    AccountWindows::unregisterController(this);
    QObject::disconnect(m_sessionConnection);
    QPointer<AuxiliaryWindow> window = m_window;
    m_window = nullptr;
    dropWindow(window);
}

AuxiliaryWindow* SitesWindowController::showWindow(const ContentFactory& content, SessionManager* sessionManager)
{
    m_presentingWindow = QApplication::activeWindow();
    if (m_window) {
        m_window->bringForward();
        setWindowOpen(true);
        return m_window;
    }

    auto* window = new AuxiliaryWindow();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setIdentifier(QStringLiteral("SitesWindow"));
    window->setMinimumSize(840, 600);
    window->setMaximumSize(1800, 1200);
    window->setGeometry(AuxiliaryWindow::centredRect(QSize(1120, 760), QSize(1440, 900)));
    QPointer<SitesWindowController> self(this);
    window->willClose = [self, window] {
        if (self && self->m_window == window)
            self->closeWindow();
    };
    window->setContent(content ? content() : nullptr);
    m_window = window;
    setWindowOpen(true);

    QObject::disconnect(m_sessionConnection);
    if (sessionManager) {
        m_sessionConnection = connect(sessionManager, &SessionManager::authenticationStateChanged, this,
                                      [this](const SessionManager::AuthenticationState& state) {
                                          if (state.kind == SessionManager::AuthenticationState::Kind::authenticated)
                                              return;
                                          QPointer<SitesWindowController> self(this);
                                          QTimer::singleShot(0, this, [self] {
                                              if (self)
                                                  self->closeWindow();
                                          });
                                      });
    }
    window->bringForward();
    return window;
}

void SitesWindowController::closeWindow()
{
    QObject::disconnect(m_sessionConnection);
    m_sessionConnection = {};
    QPointer<AuxiliaryWindow> window = m_window;
    m_window = nullptr;
    dropWindow(window);
    setWindowOpen(false);
    m_presentingWindow = nullptr;
}

void SitesWindowController::returnToPresentingWindow()
{
    if (m_presentingWindow) {
        if (m_presentingWindow->isMinimized())
            m_presentingWindow->setWindowState(m_presentingWindow->windowState() & ~Qt::WindowMinimized);
        m_presentingWindow->raise();
        m_presentingWindow->activateWindow();
    }
}

void SitesWindowController::setWindowOpen(bool open)
{
    if (open == m_isWindowOpen)
        return;
    m_isWindowOpen = open;
    emit isWindowOpenChanged(open);
}

} // namespace velmor
