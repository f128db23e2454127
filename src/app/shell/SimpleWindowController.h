#pragma once

#include "app/shell/AuxiliaryWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace velmor {

// Keeps the one realtime voice window of the view that owns it; a new request replaces it.
class SimpleWindowController : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;

    explicit SimpleWindowController(QObject* parent = nullptr);
    ~SimpleWindowController() override;

    // Closes the previous voice window (with its content) and opens a new 450 × 650 one.
    AuxiliaryWindow* openVoiceWindow(const ContentFactory& content);
    AuxiliaryWindow* audioWindow() const { return m_audioWindow; }

    // Drops the voice window and its content (the end of an account session).
    void reset();

private:
    QPointer<AuxiliaryWindow> m_audioWindow;
};

} // namespace velmor
