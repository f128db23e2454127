#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmor {

class GuideManager;

// The even-odd outline of the tour's dimming: the whole rectangle with a rounded hole.
QPainterPath holeShapePath(const QRectF& rect, const QRectF& holeFrame, qreal cornerRadius);

// Dims its parent, leaves the current step's control clearer and shows the step's card with a
// "next" button. It covers the whole parent and takes its clicks while the tour shows; with no
// current step it hides itself.
class FeatureGuideOverlay : public QWidget {
    Q_OBJECT
public:
    FeatureGuideOverlay(GuideManager* manager, QWidget* parent);
    ~FeatureGuideOverlay() override;

    QWidget* card() const { return m_card; }
    QPushButton* nextButton() const { return m_nextButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QPointer<GuideManager> m_manager;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_description;
    QPushButton* m_nextButton;
};

} // namespace velmor
