#include "features/account/presentation/AccountStyle.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace velmor {

QColor AccountStyle::secondaryText(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

QColor AccountStyle::separator(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.18);
    return color;
}

QColor AccountStyle::labelText(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QFont AccountStyle::font(TextStyle style, const QFont& base)
{
    QFont font = base;
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    switch (style) {
    case TextStyle::caption:
        font.setPointSizeF(size * 0.85);
        break;
    case TextStyle::subheadline:
        font.setPointSizeF(size * 0.92);
        break;
    case TextStyle::callout:
        font.setPointSizeF(size * 0.96);
        break;
    case TextStyle::body:
        break;
    case TextStyle::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case TextStyle::title2:
        font.setPointSizeF(size * 1.45);
        font.setWeight(QFont::DemiBold);
        break;
    }
    return font;
}

QLabel* AccountStyle::plainLabel(const QString& text, TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font(style, label->font()));
    return label;
}

void AccountStyle::setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace velmor
