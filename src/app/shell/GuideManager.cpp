#include "app/shell/GuideManager.h"

namespace velmor {

GuideManager::GuideManager(QObject* parent)
    : QObject(parent)
{
}

void GuideManager::configureSteps()
{
    const double w = m_geometrySize.width();
    std::vector<FeatureGuideStep> steps{
        {QUuid::createUuid(), QStringLiteral("Chat List"), QStringLiteral("View/Switch chat history here"),
         QRectF(0, 10, 50, 50), QPointF(150, 120)},
        {QUuid::createUuid(), QStringLiteral("Model Selection"), QStringLiteral("Switch AI models here"),
         QRectF(w * 0.5 - 220, 0, 150, 50), QPointF(w * 0.5, 120)},
        {QUuid::createUuid(), QStringLiteral("New Chat"), QStringLiteral("Start a new chat here"),
         QRectF(w * 0.5 - 90, 0, 50, 50), QPointF(w * 0.5, 120)},
    };
    setSteps(std::move(steps));
    setCurrentStepIndex(0);
    setShowing(true);
}

void GuideManager::nextStep()
{
    if (m_currentStepIndex >= int(m_steps.size()) - 1) {
        setShowing(false);
        setCurrentStepIndex(0);
        return;
    }
    setCurrentStepIndex(m_currentStepIndex + 1);
}

std::optional<FeatureGuideStep> GuideManager::currentStep() const
{
    if (m_currentStepIndex >= 0 && m_currentStepIndex < int(m_steps.size()))
        return m_steps[size_t(m_currentStepIndex)];
    return std::nullopt;
}

void GuideManager::setSteps(std::vector<FeatureGuideStep> steps)
{
    m_steps = std::move(steps);
    emit stepsChanged();
}

void GuideManager::setShowing(bool showing)
{
    if (showing == m_isShowing)
        return;
    m_isShowing = showing;
    emit isShowingChanged(showing);
}

void GuideManager::setCurrentStepIndex(int index)
{
    if (index == m_currentStepIndex)
        return;
    m_currentStepIndex = index;
    emit currentStepIndexChanged(index);
}

} // namespace velmor
