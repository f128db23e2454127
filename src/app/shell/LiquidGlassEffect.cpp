#include "app/shell/LiquidGlassEffect.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>

namespace velmor {

namespace {
constexpr const char* appearanceProperty = "velmorLiquidGlassAppearance";
}

void setLiquidGlassAppearance(QWidget* widget, LiquidGlassAppearance appearance)
{
    if (widget)
        widget->setProperty(appearanceProperty, int(appearance));
}

LiquidGlassAppearance liquidGlassAppearance(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(appearanceProperty);
        if (value.isValid())
            return LiquidGlassAppearance(value.toInt());
    }
    return LiquidGlassAppearance::regular;
}

QPainterPath GlassShape::path(const QRectF& rect) const
{
    QPainterPath path;
    switch (kind) {
    case Kind::roundedRectangle:
        path.addRoundedRect(rect, cornerRadius, cornerRadius);
        break;
    case Kind::circle: {
        const qreal side = std::min(rect.width(), rect.height());
        path.addEllipse(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        break;
    }
    case Kind::rectangle:
        path.addRect(rect);
        break;
    }
    return path;
}

LiquidGlassEffect::LiquidGlassEffect(QWidget* widget, GlassShape shape)
    : QObject(widget)
    , m_widget(widget)
    , m_shape(shape)
{
    if (widget) {
        widget->installEventFilter(this);
        applyMask();
    }
}

bool LiquidGlassEffect::hasGlass() const
{
    return systemOffersGlass() && liquidGlassAppearance(m_widget) != LiquidGlassAppearance::disabled;
}

void LiquidGlassEffect::applyMask()
{
    if (!m_widget)
        return;
    if (m_shape.kind == GlassShape::Kind::rectangle) {
        m_widget->clearMask();
        return;
    }
    const QPainterPath path = m_shape.path(QRectF(m_widget->rect()));
    m_widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

bool LiquidGlassEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        applyMask();
    return QObject::eventFilter(watched, event);
}

} // namespace velmor
