#include "app/shell/MacBanner.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>

namespace velmor {

QString elideToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int lastStart = 0;
    bool cut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lastStart = line.textStart();
            cut = line.textStart() + line.textLength() < text.size();
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        lastStart = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (lines.size() < maxLines - 1 || (lines.size() == maxLines - 1 && lastStart >= text.size()))
        return text;
    const QFontMetrics metrics(font);
    QString last = text.mid(lastStart);
    if (cut)
        last = metrics.elidedText(last.simplified(), Qt::ElideRight, width);
    else
        last = last.trimmed();
    lines.append(last);
    return lines.join(QLatin1Char('\n'));
}

MacBanner::MacBanner(QWidget* host, QString message, double durationSeconds, Style style)
    : QWidget(host)
    , m_host(host)
    , m_message(std::move(message))
    , m_duration(durationSeconds)
    , m_style(style)
    , m_card(new QWidget(this))
    , m_label(new QLabel(m_card))
    , m_closeButton(new QToolButton(m_card))
{
    m_card->setObjectName(QStringLiteral("bannerCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    const QString background = style == Style::notification ? QStringLiteral("palette(window)")
                                                            : QStringLiteral("palette(base)");
    m_card->setStyleSheet(QStringLiteral("#bannerCard { background: %1; border: 1px solid rgba(128,128,128,51);"
                                         " border-radius: 8px; }")
                              .arg(background));
    // No drop shadow: Qt cannot nest the card's shadow inside the banner's fade-out effect.

    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(13);
    m_label->setFont(font);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(QWidget::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setIconSize(QSize(11, 11));
    m_closeButton->setToolTip(tr("Dismiss"));
    connect(m_closeButton, &QToolButton::clicked, this, &MacBanner::dismissWithAnimation);

    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(m_label, 1);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto* outer = new QHBoxLayout(this);
    if (style == Style::notification)
        outer->setContentsMargins(0, 0, 0, 0);
    else
        outer->setContentsMargins(16, 8, 16, 8);
    outer->addWidget(m_card);

    m_autoDismiss.setSingleShot(true);
    connect(&m_autoDismiss, &QTimer::timeout, this, &MacBanner::dismissWithAnimation);

    if (host && style == Style::notification)
        host->installEventFilter(this);
    hide();
}

MacBanner::~MacBanner() = default;

void MacBanner::setMessage(const QString& message)
{
    m_message = message;
    updateText();
}

QString MacBanner::shownText() const
{
    return m_label->text();
}

void MacBanner::setPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    if (presented) {
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            effect->setOpacity(1.0);
        layoutCard();
        show();
        raise();
        scheduleAutoDismiss();
    } else {
        m_autoDismiss.stop();
        hide();
    }
    emit isPresentedChanged(presented);
}

void MacBanner::dismissWithAnimation()
{
    if (!m_isPresented)
        return;
    // The state changes at once; only the fading out takes 0.2 s.
    m_isPresented = false;
    m_autoDismiss.stop();
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(200);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_isPresented) {
            hide();
            setGraphicsEffect(nullptr);
        }
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    emit isPresentedChanged(false);
}

void MacBanner::scheduleAutoDismiss()
{
    if (!(m_duration > 0))
        return;
    m_autoDismiss.start(int(m_duration * 1000.0));
}

QRect MacBanner::notificationGeometry(int hostWidth, int cardHeight)
{
    const int centreX = hostWidth - 170;
    return QRect(centreX - notificationWidth / 2, 40 - cardHeight / 2, notificationWidth, cardHeight);
}

void MacBanner::updateText()
{
    const int buttonSpace = m_closeButton->sizeHint().width() + 12;
    int width = (m_style == Style::notification ? notificationWidth : (m_host ? m_host->width() - 32 : this->width()))
        - 24 - buttonSpace;
    m_label->setText(elideToLines(m_message, m_label->font(), std::max(40, width), maxMessageLines));
}

void MacBanner::layoutCard()
{
    updateText();
    if (m_style == Style::notification && m_host) {
        setFixedWidth(notificationWidth);
        adjustSize();
        setGeometry(notificationGeometry(m_host->width(), sizeHint().height()));
    }
}

bool MacBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize && m_isPresented)
        layoutCard();
    return QWidget::eventFilter(watched, event);
}

TipsManager& TipsManager::shared()
{
    static TipsManager instance;
    return instance;
}

} // namespace velmor
