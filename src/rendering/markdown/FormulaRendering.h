#pragma once
// The seam through which the Markdown splitter gets formula images. The math renderer
// (src/rendering/math) implements it; tests and benchmarks give fakes.
//
// Both calls return nothing when the formula cannot be drawn (no formula, a typesetting
// error, or a formula left for later by a time budget); the splitter then shows the
// formula's source. Implementations cache their images: a split asks again for every
// formula each time it runs. The splitter calls from the thread it runs on; an
// implementation bound to one thread must only be used by splits on that thread.
#include "rendering/markdown/AttributedText.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

/// A typeset formula as it stands in a line of text: the image and its attachment bounds
/// (x 0, y minus the distance from the baseline down to the image's lower edge, width and
/// height the size the image is drawn at).
using FormulaImage = TextAttachment;

/// Font size (device-independent pixels) and colour of the text the formula stands in.
struct FormulaStyle {
    qreal fontSize = 15;
    QColor color;
};

class FormulaRendering {
public:
    virtual ~FormulaRendering() = default;

    /// One display block, delimiters included ("$$…$$", "\[…\]", "\begin{…}…\end{…}").
    /// `availableWidth` is the column width as the caller gave it (absent: unbounded).
    virtual std::shared_ptr<const FormulaImage> renderBlock(const QString& blockText,
                                                            std::optional<qreal> availableWidth,
                                                            const FormulaStyle& style) = 0;

    /// One inline formula source, delimiters included ("$…$" or "\(…\)").
    virtual std::shared_ptr<const FormulaImage> renderInline(const QString& source, const FormulaStyle& style) = 0;
};

} // namespace velmor
