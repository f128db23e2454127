#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace velmor {

enum class LiquidGlassAppearance { regular, clear, disabled };

// The look chosen for a subtree: set on any ancestor; `regular` when none sets it.
void setLiquidGlassAppearance(QWidget* widget, LiquidGlassAppearance appearance);
LiquidGlassAppearance liquidGlassAppearance(const QWidget* widget);

struct GlassShape {
    enum class Kind { roundedRectangle, circle, rectangle };
    Kind kind = Kind::rectangle;
    qreal cornerRadius = 0;

    static GlassShape roundedRectangle(qreal radius) { return {Kind::roundedRectangle, radius}; }
    static GlassShape circle() { return {Kind::circle, 0}; }
    static GlassShape rectangle() { return {Kind::rectangle, 0}; }

    QPainterPath path(const QRectF& rect) const;
};

// Clips a widget to a shape and makes the shape its hit area (clicks outside it reach what lies
// beneath, clicks inside it land on the widget even where it is transparent). The translucent
// glass material of newer desktops is not offered by this system, so no glass is ever drawn:
// every appearance gives the clipped, hit-testable content alone.
class LiquidGlassEffect : public QObject {
    Q_OBJECT
public:
    LiquidGlassEffect(QWidget* widget, GlassShape shape);

    static bool systemOffersGlass() { return false; }
    // Whether glass is drawn on the widget now (the appearance allows it and the system offers it).
    bool hasGlass() const;
    GlassShape shape() const { return m_shape; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMask();

    QPointer<QWidget> m_widget;
    GlassShape m_shape;
};

} // namespace velmor
