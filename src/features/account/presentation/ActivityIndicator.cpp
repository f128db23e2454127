#include "features/account/presentation/ActivityIndicator.h"

#include <QPainter>

namespace velmor {

namespace {
constexpr int spokes = 8;
}

ActivityIndicator::ActivityIndicator(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_color(palette().color(QPalette::WindowText))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(90);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void ActivityIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize ActivityIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = m_diameter / 2.0;
    const qreal thickness = qMax<qreal>(1.5, m_diameter / 9.0);
    for (int i = 0; i < spokes; ++i) {
        QColor color = m_color;
        color.setAlphaF(0.2 + 0.8 * ((i + spokes - m_step) % spokes) / qreal(spokes - 1));
        painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius + thickness / 2));
        painter.rotate(360.0 / spokes);
    }
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace velmor
