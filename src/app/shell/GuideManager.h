#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace velmor {

// One stop of the first-run tour: the control left undimmed and where its card sits.
struct FeatureGuideStep {
    QUuid id;
    QString title;       // also its translation key
    QString description; // a translation key
    QRectF highlightFrame; // overlay coordinates, origin top left
    QPointF position;      // centre of the card
};

// The three-step tour over the main window: the main view stores its size, calls
// `configureSteps` when the tour is due, and lays a FeatureGuideOverlay over itself while
// `isShowing` is true. Lives on the GUI thread.
class GuideManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentStepIndex READ currentStepIndex NOTIFY currentStepIndexChanged)
    Q_PROPERTY(bool isShowing READ isShowing NOTIFY isShowingChanged)
public:
    explicit GuideManager(QObject* parent = nullptr);

    int currentStepIndex() const { return m_currentStepIndex; }
    bool isShowing() const { return m_isShowing; }
    QSizeF geometrySize() const { return m_geometrySize; }
    void setGeometrySize(QSizeF size) { m_geometrySize = size; }
    const std::vector<FeatureGuideStep>& steps() const { return m_steps; }

    // Builds the steps for the stored width (fresh identifiers) and starts from the first.
    void configureSteps();
    // The next step; after the last one the tour hides and rewinds.
    void nextStep();
    std::optional<FeatureGuideStep> currentStep() const;

    // Tests and callers that build their own tour.
    void setSteps(std::vector<FeatureGuideStep> steps);
    void setShowing(bool showing);

signals:
    void currentStepIndexChanged(int index);
    void isShowingChanged(bool showing);
    void stepsChanged();

private:
    void setCurrentStepIndex(int index);

    int m_currentStepIndex = 0;
    bool m_isShowing = false;
    QSizeF m_geometrySize{0, 0};
    std::vector<FeatureGuideStep> m_steps;
};

} // namespace velmor
