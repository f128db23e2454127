#include "app/shell/AuxiliaryWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace velmor {

AuxiliaryWindow::AuxiliaryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

AuxiliaryWindow::~AuxiliaryWindow() = default;

void AuxiliaryWindow::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void AuxiliaryWindow::bringForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

QRect AuxiliaryWindow::centredRect(QSize size, QSize fallback)
{
    std::optional<QRect> frame;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frame = screen->availableGeometry();
    return centredRect(size, frame, fallback);
}

QRect AuxiliaryWindow::centredRect(QSize size, const std::optional<QRect>& frame, QSize fallback)
{
    const QRect area = frame ? *frame : QRect(QPoint(0, 0), fallback);
    const QPoint origin(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    return QRect(origin, size);
}

void AuxiliaryWindow::closeEvent(QCloseEvent* event)
{
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (auto handler = willClose)
        handler();
}

void dropWindow(QWidget* window)
{
    if (!window)
        return;
    if (auto* auxiliary = qobject_cast<AuxiliaryWindow*>(window)) {
        auxiliary->shouldClose = nullptr;
        auxiliary->willClose = nullptr;
    }
    window->hide();
    window->deleteLater();
}

} // namespace velmor
