#include "app/shell/SimpleWindowController.h"

#include "app/shell/AccountWindows.h"

namespace velmor {

SimpleWindowController::SimpleWindowController(QObject* parent)
    : QObject(parent)
{
    AccountWindows::registerController(this, [this] { reset(); });
}

SimpleWindowController::~SimpleWindowController()
{
    AccountWindows::unregisterController(this);
    reset();
}

AuxiliaryWindow* SimpleWindowController::openVoiceWindow(const ContentFactory& content)
{
    reset();
    auto* window = new AuxiliaryWindow();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Centred on the screen: the voice window has no place of its own to return to.
    window->setGeometry(AuxiliaryWindow::centredRect(QSize(450, 650)));
    QPointer<SimpleWindowController> self(this);
    window->willClose = [self, window] {
        if (self && self->m_audioWindow == window) {
            self->m_audioWindow = nullptr;
            dropWindow(window);
        }
    };
    window->setContent(content ? content() : nullptr);
    m_audioWindow = window;
    window->show();
    window->raise();
    return window;
}

void SimpleWindowController::reset()
{
    QPointer<AuxiliaryWindow> window = m_audioWindow;
    m_audioWindow = nullptr;
    dropWindow(window);
}

} // namespace velmor
