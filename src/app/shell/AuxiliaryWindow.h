#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velmor {

// A top-level window that holds one content widget and asks its owner before it closes.
// Closing by the user (or close()) goes through `shouldClose`, then `willClose`; a controller
// that drops the window deletes it without asking.
class AuxiliaryWindow : public QWidget {
    Q_OBJECT
public:
    explicit AuxiliaryWindow(QWidget* parent = nullptr);
    ~AuxiliaryWindow() override;

    // The previous content, if any, is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The identifier the window carries ("JournalWindow" …); empty for none.
    QString identifier() const { return objectName(); }
    void setIdentifier(const QString& identifier) { setObjectName(identifier); }

    std::function<bool()> shouldClose;
    std::function<void()> willClose;

    // Shows the window (de-minimised when it was minimised), raises and activates it.
    void bringForward();

    // The rectangle of `size` centred on the primary screen's free area, or on `fallback` at the
    // origin when there is no screen.
    static QRect centredRect(QSize size, QSize fallback = QSize(1200, 800));
    static QRect centredRect(QSize size, const std::optional<QRect>& frame, QSize fallback);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};

// Drops a window now: hidden at once, deleted once control returns to the event loop (the
// request may come from inside the window's own content).
void dropWindow(QWidget* window);

} // namespace velmor
