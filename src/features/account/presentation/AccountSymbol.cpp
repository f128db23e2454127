#include "features/account/presentation/AccountSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>

namespace velmor {

namespace {

void drawGoogleMark(QPainter& p, const QRectF& box)
{
    // Four coloured arcs and the crossbar of a "G".
    const qreal pen = box.width() * 0.2;
    const QRectF ring = box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    const struct {
        QColor color;
        int start;
        int span;
    } arcs[] = {
        {QColor(66, 133, 244), -40, 40},  // blue, right
        {QColor(52, 168, 83), -150, 110}, // green, bottom
        {QColor(251, 188, 5), 150, 60},   // yellow, left
        {QColor(234, 67, 53), 40, 110},   // red, top
    };
    for (const auto& arc : arcs) {
        p.setPen(QPen(arc.color, pen, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, arc.start * 16, arc.span * 16);
    }
    p.setPen(QPen(QColor(66, 133, 244), pen, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(box.center().x(), box.center().y()), QPointF(ring.right(), box.center().y()));
}

void drawSymbol(QPainter& p, const QString& name, const QColor& color, const QRectF& r)
{
    const qreal w = r.width();
    const qreal stroke = qMax<qreal>(1.2, w * 0.09);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    if (name == QLatin1String("google-icon")) {
        drawGoogleMark(p, r);
    } else if (name == QLatin1String("envelope")) {
        const QRectF body = r.adjusted(w * 0.06, w * 0.2, -w * 0.06, -w * 0.2);
        p.drawRoundedRect(body, w * 0.08, w * 0.08);
        QPainterPath flap;
        flap.moveTo(body.topLeft() + QPointF(stroke, stroke));
        flap.lineTo(body.center().x(), body.center().y() + w * 0.04);
        flap.lineTo(body.topRight() + QPointF(-stroke, stroke));
        p.drawPath(flap);
    } else if (name == QLatin1String("lock")) {
        const QRectF body(r.left() + w * 0.18, r.top() + w * 0.45, w * 0.64, w * 0.48);
        p.drawRoundedRect(body, w * 0.08, w * 0.08);
        const QRectF shackle(r.left() + w * 0.3, r.top() + w * 0.1, w * 0.4, w * 0.7);
        p.drawArc(shackle, 0, 180 * 16);
        p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
        p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), body.top()));
    } else if (name == QLatin1String("person")) {
        p.drawEllipse(QRectF(r.left() + w * 0.32, r.top() + w * 0.08, w * 0.36, w * 0.36));
        p.drawArc(QRectF(r.left() + w * 0.14, r.top() + w * 0.52, w * 0.72, w * 0.8), 0, 180 * 16);
    } else if (name == QLatin1String("chevron.right") || name == QLatin1String("chevron.left")) {
        const bool right = name.endsWith(QLatin1String("right"));
        const qreal x0 = r.left() + w * (right ? 0.35 : 0.65);
        const qreal x1 = r.left() + w * (right ? 0.65 : 0.35);
        QPainterPath chevron;
        chevron.moveTo(x0, r.top() + w * 0.2);
        chevron.lineTo(x1, r.center().y());
        chevron.lineTo(x0, r.bottom() - w * 0.2);
        p.drawPath(chevron);
    } else if (name == QLatin1String("xmark")) {
        const QRectF box = r.adjusted(w * 0.25, w * 0.25, -w * 0.25, -w * 0.25);
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath triangle;
        triangle.moveTo(r.center().x(), r.top() + w * 0.08);
        triangle.lineTo(r.right() - w * 0.04, r.bottom() - w * 0.1);
        triangle.lineTo(r.left() + w * 0.04, r.bottom() - w * 0.1);
        triangle.closeSubpath();
        p.setBrush(color);
        p.drawPath(triangle);
        p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.center().x(), r.top() + w * 0.38), QPointF(r.center().x(), r.top() + w * 0.62));
        p.drawPoint(QPointF(r.center().x(), r.top() + w * 0.76));
    } else if (name == QLatin1String("checkmark.circle.fill")) {
        p.setBrush(color);
        p.drawEllipse(r.adjusted(w * 0.04, w * 0.04, -w * 0.04, -w * 0.04));
        p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath check;
        check.moveTo(r.left() + w * 0.3, r.center().y());
        check.lineTo(r.left() + w * 0.45, r.top() + w * 0.65);
        check.lineTo(r.left() + w * 0.72, r.top() + w * 0.36);
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    }
}

} // namespace

bool AccountSymbol::isKnown(const QString& name)
{
    static const QSet<QString> known{
        QStringLiteral("google-icon"),   QStringLiteral("envelope"),      QStringLiteral("lock"),
        QStringLiteral("person"),        QStringLiteral("chevron.right"), QStringLiteral("chevron.left"),
        QStringLiteral("xmark"),         QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("checkmark.circle.fill"),
    };
    return known.contains(name);
}

QPixmap AccountSymbol::pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawSymbol(painter, name, color, QRectF(0, 0, size, size));
    return pixmap;
}

QIcon AccountSymbol::icon(const QString& name, const QColor& color, int size)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, color, size, 1.0));
    icon.addPixmap(pixmap(name, color, size, 2.0));
    return icon;
}

} // namespace velmor
