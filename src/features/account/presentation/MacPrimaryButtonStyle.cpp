#include "features/account/presentation/MacPrimaryButtonStyle.h"

#include "features/account/presentation/AccountStyle.h"
#include "features/account/presentation/ActivityIndicator.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace velmor {

namespace {
constexpr int padding = 10;
}

void MacPrimaryButtonStyle::drawBackground(QPainter& painter, const QRectF& rect, bool isPressed) const
{
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    QColor purple = AccountStyle::systemPurple();
    purple.setAlphaF(0.8);
    gradient.setColorAt(0, AccountStyle::systemBlue());
    gradient.setColorAt(1, purple);
    QPainterPath path;
    path.addRoundedRect(rect, 8, 8);
    painter.save();
    painter.setOpacity(isPressed || isLoading ? 0.8 : 1.0);
    painter.fillPath(path, gradient);
    painter.restore();
}

MacPrimaryButton::MacPrimaryButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent), m_spinner(new ActivityIndicator(16, this))
{
    setFont(AccountStyle::font(AccountStyle::TextStyle::headline, font()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    m_spinner->setColor(Qt::white);
    m_spinner->hide();
}

void MacPrimaryButton::setLoading(bool loading)
{
    if (m_style.isLoading == loading)
        return;
    m_style.isLoading = loading;
    m_spinner->setVisible(loading);
    update();
}

QSize MacPrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * padding, qMax(metrics.height(), 16) + 2 * padding};
}

QSize MacPrimaryButton::minimumSizeHint() const
{
    return sizeHint();
}

void MacPrimaryButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void MacPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_style.drawBackground(painter, QRectF(rect()), isDown());
    if (hasFocus()) {
        // Keyboard users still see where the focus is.
        painter.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
    }
    if (m_style.isLoading)
        return;
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmor
