#include "features/account/presentation/MacCustomInputField.h"

#include "features/account/presentation/AccountStyle.h"
#include "features/account/presentation/AccountSymbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace velmor {

MacCustomInputField::MacCustomInputField(const QString& symbolName, QLineEdit* field, QWidget* parent)
    : QFrame(parent), m_symbolName(symbolName), m_symbol(new QLabel(this)), m_field(field)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_symbol->setFixedSize(16, 16);
    row->addWidget(m_symbol);
    row->addWidget(m_field, 1);

    // The field draws neither border nor background: the frame is the row's look.
    m_field->setFrame(false);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_field->setAutoFillBackground(false);

    setFocusProxy(m_field);
    updateSymbol();
}

void MacCustomInputField::updateSymbol()
{
    m_symbol->setPixmap(AccountSymbol::pixmap(m_symbolName, AccountStyle::secondaryText(this), 16, devicePixelRatioF()));
}

void MacCustomInputField::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateSymbol();
}

void MacCustomInputField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(AccountStyle::separator(this), 0.5));
    painter.drawPath(path);
}

} // namespace velmor
