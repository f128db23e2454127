#include "rendering/markdown/BoldMarkerRepair.h"

namespace velmor {

namespace {

const QLatin1String kMarker("**");

template <typename Exempt, typename Embolden>
void repair(AttributedText& text, Exempt&& exempt, Embolden&& embolden)
{
    if (text.string().indexOf(QLatin1Char('*')) < 0 || !text.string().contains(kMarker))
        return;
    qsizetype position = 0;
    while (position < text.length()) {
        const qsizetype open = text.string().indexOf(kMarker, position);
        if (open < 0)
            return;
        position = open + 2;
        if (position >= text.length())
            return;
        const qsizetype close = text.string().indexOf(kMarker, position);
        if (close < 0)
            return;
        const qsizetype innerStart = position;
        const qsizetype innerLength = close - innerStart;
        if (innerLength == 0) {
            position = close + 2;
            continue;
        }
        bool skip = false;
        for (const auto& r : text.runs()) {
            if (r.end() <= innerStart || r.start >= close)
                continue;
            if (exempt(*r.attributes)) {
                skip = true;
                break;
            }
        }
        if (skip) {
            position = close + 2;
            continue;
        }
        AttributedText content = text.mid(innerStart, innerLength);
        content.modifyAttributes(0, content.length(), [&](TextAttributes& a) { a.font = embolden(a.font); });
        text.replace(open, close + 2 - open, content);
        position = open + content.length();
    }
}

} // namespace

void BoldMarkerRepair::repairBoldMarkers(AttributedText& text, const QFont& defaultFont)
{
    repair(
        text,
        [](const TextAttributes& a) { return a.link || a.attachment || (a.font && a.font->fixedPitch()); },
        [&](const std::optional<QFont>& font) {
            QFont bold = font.value_or(defaultFont);
            bold.setBold(true);
            return bold;
        });
}

void BoldMarkerRepair::repairSemiboldMarkers(AttributedText& text, const QFont& defaultFont)
{
    repair(
        text, [](const TextAttributes& a) { return a.link.has_value(); },
        [&](const std::optional<QFont>& font) {
            QFont semibold = font.value_or(defaultFont);
            semibold.setWeight(QFont::DemiBold);
            return semibold;
        });
}

} // namespace velmor
