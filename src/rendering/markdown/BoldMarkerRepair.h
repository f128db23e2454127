#pragma once
// CommonMark only opens and closes strong emphasis at delimiter runs that meet its flanking
// rules, so "**label：**text" (a full-width colon followed directly by CJK text) keeps its
// asterisks. These passes run over a finished prose run and turn every leftover pair into
// bold text without the asterisks. Markers pair from left to right.
#include "rendering/markdown/AttributedText.h"

#include <QFont>

namespace velmor {

class BoldMarkerRepair {
public:
    /// Message view: a pair around a link, an image attachment or monospaced text stays
    /// literal; content takes the bold face of its font (`defaultFont` where it has none).
    static void repairBoldMarkers(AttributedText& text, const QFont& defaultFont);

    /// Declarative views: only links are exempt; content takes the semibold variant of its
    /// font, or `defaultFont` in semibold where it has none.
    static void repairSemiboldMarkers(AttributedText& text, const QFont& defaultFont);
};

} // namespace velmor
