#include "app/shell/FeatureGuideOverlay.h"

#include "app/shell/GuideManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmor {

QPainterPath holeShapePath(const QRectF& rect, const QRectF& holeFrame, qreal cornerRadius)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(rect);
    path.addRoundedRect(holeFrame, cornerRadius, cornerRadius);
    return path;
}

FeatureGuideOverlay::FeatureGuideOverlay(GuideManager* manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_card(new QWidget(this))
    , m_title(new QLabel(m_card))
    , m_description(new QLabel(m_card))
    , m_nextButton(new QPushButton(QCoreApplication::translate("FeatureGuide", "next"), m_card))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_card->setObjectName(QStringLiteral("featureGuideCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#featureGuideCard { background: rgba(0,0,0,204); border-radius: 10px; }"
                                         "QLabel { color: white; background: transparent; }"));
    m_card->setMaximumWidth(250);
    for (QLabel* label : {m_title, m_description}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_description);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(m_nextButton);
    column->addLayout(row);

    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->nextStep();
    });
    if (manager) {
        connect(manager, &GuideManager::currentStepIndexChanged, this, &FeatureGuideOverlay::refresh);
        connect(manager, &GuideManager::isShowingChanged, this, &FeatureGuideOverlay::refresh);
        connect(manager, &GuideManager::stepsChanged, this, &FeatureGuideOverlay::refresh);
    }
    if (parent)
        parent->installEventFilter(this);
    refresh();
}

FeatureGuideOverlay::~FeatureGuideOverlay() = default;

void FeatureGuideOverlay::refresh()
{
    const auto step = m_manager ? m_manager->currentStep() : std::nullopt;
    const bool showing = step && m_manager->isShowing();
    if (!showing) {
        hide();
        return;
    }
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_title->setText(QCoreApplication::translate("FeatureGuide", step->title.toUtf8().constData()));
    m_description->setText(QCoreApplication::translate("FeatureGuide", step->description.toUtf8().constData()));
    m_card->setFixedWidth(250);
    m_card->adjustSize();
    const QPoint centre = step->position.toPoint();
    m_card->move(centre.x() - m_card->width() / 2, centre.y() - m_card->height() / 2);
    show();
    raise();
    update();
}

bool FeatureGuideOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FeatureGuideOverlay::paintEvent(QPaintEvent*)
{
    const auto step = m_manager ? m_manager->currentStep() : std::nullopt;
    if (!step || !m_manager->isShowing())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One fill of the shape with its hole: the highlighted control stays undimmed.
    painter.fillPath(holeShapePath(rect(), step->highlightFrame, 8), QColor(0, 0, 0, 128));
}

} // namespace velmor
