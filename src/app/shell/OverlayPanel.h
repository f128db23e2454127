#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace velmor {

// The floating quick-chat panel: frameless, transparent, above other windows, movable by
// dragging its background. It reports losing activation and closing to its owner.
class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPanel(QWidget* parent = nullptr);
    ~OverlayPanel() override;

    // Replaces the content (the previous one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

signals:
    void deactivated();
    void closing();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_content = nullptr;
    std::optional<QPoint> m_dragOffset;
};

} // namespace velmor
