#include "rendering/math/FormulaSplitRendering.h"

namespace velmor {

FormulaSplitRendering::FormulaSplitRendering(FormulaImageRenderer& renderer, qreal devicePixelRatio,
                                             std::optional<std::chrono::milliseconds> budget)
    : m_renderer(renderer)
    , m_devicePixelRatio(devicePixelRatio)
{
    if (budget)
        m_budget.emplace(*budget);
}

FormulaAppearance FormulaSplitRendering::appearanceFor(const FormulaStyle& style) const
{
    FormulaAppearance appearance;
    appearance.fontSize = style.fontSize;
    appearance.color = style.color.isValid() ? style.color : QColor(Qt::black);
    appearance.devicePixelRatio = m_devicePixelRatio;
    return appearance;
}

std::shared_ptr<const FormulaImage> FormulaSplitRendering::take(const FormulaRenderResult& result)
{
    if (result.status == FormulaRenderStatus::pending)
        ++m_pending;
    return result.isRendered() ? result.payload : nullptr;
}

std::shared_ptr<const FormulaImage> FormulaSplitRendering::renderBlock(const QString& blockText,
                                                                       std::optional<qreal> availableWidth,
                                                                       const FormulaStyle& style)
{
    return take(m_renderer.renderBlock(blockText, availableWidth, appearanceFor(style),
                                       m_budget ? &*m_budget : nullptr));
}

std::shared_ptr<const FormulaImage> FormulaSplitRendering::renderInline(const QString& source,
                                                                        const FormulaStyle& style)
{
    return take(m_renderer.renderInline(source, appearanceFor(style), m_budget ? &*m_budget : nullptr));
}

} // namespace velmor
