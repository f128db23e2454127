#pragma once

#include "app/shell/AuxiliaryWindow.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace velmor {

class SessionManager;

// Keeps the one sites window. Its content (and the view model inside it) is made fresh each
// time the window is built and is dropped with the window: when it closes, when `closeWindow`
// runs, and as soon as the session stops being signed in.
class SitesWindowController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWindowOpen READ isWindowOpen NOTIFY isWindowOpenChanged)
public:
    using ContentFactory = std::function<QWidget*()>;

    explicit SitesWindowController(QObject* parent = nullptr);
    ~SitesWindowController() override;

    // Brings an open window forward, or builds a new 1120 × 760 one from `content`.
    AuxiliaryWindow* showWindow(const ContentFactory& content, SessionManager* sessionManager);
    void closeWindow();
    // Back to the window that was active when the sites window was first shown.
    void returnToPresentingWindow();

    bool isWindowOpen() const { return m_isWindowOpen; }
    AuxiliaryWindow* window() const { return m_window; }

    void reset() { closeWindow(); }

signals:
    void isWindowOpenChanged(bool isOpen);

private:
    void setWindowOpen(bool open);

    QPointer<AuxiliaryWindow> m_window;
    QPointer<QWidget> m_presentingWindow;
    QMetaObject::Connection m_sessionConnection;
    bool m_isWindowOpen = false;
};

} // namespace velmor
