#pragma once

#include "rendering/markdown/FormulaRendering.h"
#include "rendering/math/FormulaImageRenderer.h"

#include <chrono>
#include <optional>

namespace velmor {

// The formula images of one Markdown split: cached images from a FormulaImageRenderer at
// the view's device pixel ratio, typeset within an optional time budget that starts when
// this object is made. A formula the budget leaves pending shows its source in this split;
// when leftPending() is true, split again once the renderer emits pendingFormulasRendered().
// Make one per split, on the renderer's thread.
class FormulaSplitRendering final : public FormulaRendering {
public:
    FormulaSplitRendering(FormulaImageRenderer& renderer, qreal devicePixelRatio,
                          std::optional<std::chrono::milliseconds> budget = std::nullopt);

    std::shared_ptr<const FormulaImage> renderBlock(const QString& blockText, std::optional<qreal> availableWidth,
                                                    const FormulaStyle& style) override;
    std::shared_ptr<const FormulaImage> renderInline(const QString& source, const FormulaStyle& style) override;

    bool leftPending() const { return m_pending > 0; }
    int pendingCount() const { return m_pending; }

private:
    FormulaAppearance appearanceFor(const FormulaStyle& style) const;
    std::shared_ptr<const FormulaImage> take(const FormulaRenderResult& result);

    FormulaImageRenderer& m_renderer;
    qreal m_devicePixelRatio;
    std::optional<FormulaRenderBudget> m_budget;
    int m_pending = 0;
};

} // namespace velmor
