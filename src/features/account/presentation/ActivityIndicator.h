#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace velmor {

// A circular indeterminate progress indicator. It animates only while shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(int diameter = 16, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_step = 0;
    QColor m_color;
    QTimer m_timer;
};

} // namespace velmor
