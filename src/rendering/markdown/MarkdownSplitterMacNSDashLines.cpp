// A line holding only a hyphen or typographic dashes, between blank lines, becomes a
// thematic break.
#include "rendering/markdown/MarkdownSplitInternals.h"

namespace velmor {

using namespace markdown_detail;

namespace {

bool isDash(QChar c)
{
    return c == QChar(0x2014) || c == QChar(0x2013) || c == QChar(0x2015);
}

} // namespace

namespace markdown_detail {

bool isDashLine(QStringView t)
{
    if (t == QLatin1String("-"))
        return true;
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!isDash(c))
            return false;
    return true;
}

} // namespace markdown_detail

namespace {

bool onlyCharacter(QStringView t, QChar c)
{
    for (QChar x : t)
        if (x != c)
            return false;
    return true;
}

// Walks the fence state of the pass; `visit` gets each line index, whether a fence was
// open when the line began, and the line's fence character.
template <typename Visit>
void walkFences(std::span<const QStringView> lines, Visit&& visit)
{
    QChar open; // null while no fence is open
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QStringView t = trimSpacesAndTabs(lines[i]);
        const std::optional<QChar> m = MarkdownSplitterMacNS::fenceCharacter(t);
        visit(i, !open.isNull(), m, t);
        if (m) {
            if (open.isNull())
                open = *m;
            else if (open == *m && onlyCharacter(t, *m))
                open = QChar();
        }
    }
}

} // namespace

namespace markdown_detail {

std::vector<bool> dashPassOutsideFence(std::span<const QStringView> lines)
{
    std::vector<bool> outside(lines.size(), true);
    walkFences(lines, [&](qsizetype i, bool inFence, const std::optional<QChar>&, QStringView) {
        outside[size_t(i)] = !inFence;
    });
    return outside;
}

std::vector<bool> dashLinesToReplace(std::span<const QStringView> lines)
{
    std::vector<bool> replace(lines.size(), false);
    walkFences(lines, [&](qsizetype i, bool inFence, const std::optional<QChar>& m, QStringView t) {
        if (!m && !inFence && isDashLine(t) && MarkdownSplitterMacNS::isIsolatedLine(lines, i))
            replace[size_t(i)] = true;
    });
    return replace;
}

} // namespace markdown_detail

QString MarkdownSplitterMacNS::normalizeDashLines(const QString& text)
{
    if (!text.contains(QLatin1Char('-')) && !text.contains(QChar(0x2014)) && !text.contains(QChar(0x2013))
        && !text.contains(QChar(0x2015)))
        return text;
    const QList<QStringView> lines = splitLines(text);
    const std::vector<bool> replace = dashLinesToReplace(std::span<const QStringView>(lines.constData(), size_t(lines.size())));
    if (std::find(replace.begin(), replace.end(), true) == replace.end())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        if (replace[size_t(i)])
            out += QLatin1String("---");
        else
            out += lines[i];
    }
    return out;
}

std::optional<QChar> MarkdownSplitterMacNS::fenceCharacter(QStringView lineTrimmedOfSpaces)
{
    if (lineTrimmedOfSpaces.size() < 3)
        return std::nullopt;
    const QChar c = lineTrimmedOfSpaces.front();
    if (c != QLatin1Char('`') && c != QLatin1Char('~'))
        return std::nullopt;
    if (lineTrimmedOfSpaces[1] != c || lineTrimmedOfSpaces[2] != c)
        return std::nullopt;
    return c;
}

bool MarkdownSplitterMacNS::isIsolatedLine(std::span<const QStringView> lines, qsizetype index)
{
    // Blank lines, or the edges, on both sides.
    if (index > 0 && !isBlank(lines[size_t(index - 1)]))
        return false;
    if (size_t(index + 1) < lines.size() && !isBlank(lines[size_t(index + 1)]))
        return false;
    return true;
}

} // namespace velmor
