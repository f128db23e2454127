#include "rendering/code/HighlightedText.h"

#include <algorithm>

namespace velmor {

HighlightedText HighlightedText::mid(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    length = std::clamp<qsizetype>(length, 0, text.size() - position);
    HighlightedText part{text.mid(position, length), {}};
    const qsizetype end = position + length;
    // The first format that ends after `position`.
    auto it = std::upper_bound(formats.cbegin(), formats.cend(), position,
                               [](qsizetype pos, const QTextLayout::FormatRange& range) { return pos < range.start + range.length; });
    for (; it != formats.cend() && it->start < end; ++it) {
        const qsizetype from = std::max<qsizetype>(it->start, position);
        const qsizetype to = std::min<qsizetype>(it->start + it->length, end);
        if (to > from)
            part.formats.append({int(from - position), int(to - from), it->format});
    }
    return part;
}

} // namespace velmor
