#pragma once

#include <QImage>
#include <QRectF>

namespace velmor {

// A typeset formula ready to stand in a line of text. Never changed once made; caches and
// callers share it.
//
// `bounds` are the attachment bounds in device-independent pixels, in the text system's
// convention where y points up from the baseline: x is 0, y is minus the distance from the
// baseline down to the image's lower edge, and width and height are the size the image is
// drawn at (smaller than the image itself when a wide block formula was scaled down to fit).
struct FormulaImagePayload {
    QImage image;
    QRectF bounds;

    // How far the drawn image reaches below the baseline.
    qreal descentBelowBaseline() const { return -bounds.y(); }
};

} // namespace velmor
