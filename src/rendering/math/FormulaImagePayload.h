#pragma once

#include "rendering/markdown/FormulaRendering.h"

namespace velmor {

// A typeset formula ready to stand in a line of text: the image the Markdown splitter puts in
// place of the formula. Never changed once made; caches and callers share it.
//
// `bounds` are the attachment bounds in device-independent pixels, in the text system's
// convention where y points up from the baseline: x is 0, y is minus the distance from the
// baseline down to the image's lower edge, and width and height are the size the image is
// drawn at (smaller than the image itself when a wide block formula was scaled down to fit).
using FormulaImagePayload = FormulaImage;

} // namespace velmor
