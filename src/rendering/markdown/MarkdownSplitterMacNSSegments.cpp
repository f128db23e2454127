// Cutting a reply into Markdown runs and display-formula blocks.
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <QHash>

namespace velmor {

using namespace markdown_detail;

namespace markdown_detail {

QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    lines.reserve(text.size() / 32 + 1);
    const QChar* data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i].unicode() == u'\n') {
            lines.append(QStringView(data + start, i - start));
            start = i + 1;
        }
    }
    lines.append(QStringView(data + start, n - start));
    return lines;
}

bool isBlank(QStringView line)
{
    for (QChar c : line)
        if (!c.isSpace())
            return false;
    return true;
}

QStringView trimSpacesAndTabs(QStringView line)
{
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == QLatin1Char(' ') || line[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t')))
        --end;
    return line.mid(start, end - start);
}

} // namespace markdown_detail

namespace {

const QString kBeginPrefix = QStringLiteral("\\begin{");

bool beginsIndentedCode(QStringView line)
{
    return line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t'));
}

qsizetype countOccurrences(QStringView haystack, QStringView needle)
{
    qsizetype count = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size()))
        ++count;
    return count;
}

// Finds block ends without rescanning the rest of the text for every opener: lines ending in
// "$$" or "\]" are indexed once, and environment searches only visit lines that mention an
// environment at all.
bool endsWithPair(QStringView t, char16_t a, char16_t b)
{
    return t.size() >= 2 && t[t.size() - 2].unicode() == a && t[t.size() - 1].unicode() == b;
}

class BlockEndFinder {
public:
    explicit BlockEndFinder(const QList<QStringView>& lines) : m_lines(lines)
    {
        m_trimmed.reserve(lines.size());
        for (QStringView line : lines)
            m_trimmed.append(line.trimmed());
    }

    QStringView trimmed(qsizetype i) const { return m_trimmed[i]; }

    std::optional<qsizetype> find(qsizetype i, const LaTeXBlockOpener& opener)
    {
        if (i < 0 || i >= m_lines.size())
            return std::nullopt;
        const QStringView line = m_trimmed[i];
        if (opener.kind == LaTeXBlockOpener::Kind::environment) {
            indexEnvironmentLines();
            const QString begin = kBeginPrefix + opener.environmentName + QLatin1Char('}');
            const QString end = QStringLiteral("\\end{") + opener.environmentName + QLatin1Char('}');
            qsizetype depth = 0;
            auto it = std::lower_bound(m_environmentLines.begin(), m_environmentLines.end(), i);
            for (; it != m_environmentLines.end(); ++it) {
                const QStringView t = m_trimmed[*it];
                depth += countOccurrences(t, begin) - countOccurrences(t, end);
                if (depth <= 0 && t.endsWith(end))
                    return *it;
            }
            return std::nullopt;
        }
        indexClosingLines();
        const bool dollar = opener.kind == LaTeXBlockOpener::Kind::doubleDollar;
        const QLatin1String open(dollar ? "$$" : "\\[");
        const char16_t c0 = dollar ? u'$' : u'\\';
        const char16_t c1 = dollar ? u'$' : u']';
        if (!line.startsWith(open))
            return std::nullopt;
        const QStringView rest = line.mid(open.size());
        if (endsWithPair(rest, c0, c1))
            return i;
        const qsizetype next = (dollar ? m_nextDollarEnd : m_nextBracketEnd)[size_t(i + 1)];
        return next >= 0 ? std::optional<qsizetype>(next) : std::nullopt;
    }

private:
    // Built on first need: most replies open no display block at all.
    void indexClosingLines()
    {
        if (!m_nextDollarEnd.empty())
            return;
        const qsizetype n = m_lines.size();
        m_nextDollarEnd.assign(size_t(n + 1), -1);
        m_nextBracketEnd.assign(size_t(n + 1), -1);
        for (qsizetype i = n - 1; i >= 0; --i) {
            m_nextDollarEnd[size_t(i)] = endsWithPair(m_trimmed[i], u'$', u'$') ? i : m_nextDollarEnd[size_t(i + 1)];
            m_nextBracketEnd[size_t(i)] = endsWithPair(m_trimmed[i], u'\\', u']') ? i : m_nextBracketEnd[size_t(i + 1)];
        }
    }

    void indexEnvironmentLines()
    {
        if (m_environmentIndexed)
            return;
        m_environmentIndexed = true;
        for (qsizetype i = 0; i < m_trimmed.size(); ++i) {
            const QStringView t = m_trimmed[i];
            if (t.contains(QLatin1Char('\\')) && (t.contains(QLatin1String("\\begin{")) || t.contains(QLatin1String("\\end{"))))
                m_environmentLines.push_back(i);
        }
    }

    const QList<QStringView>& m_lines;
    QList<QStringView> m_trimmed;
    std::vector<qsizetype> m_nextDollarEnd;
    std::vector<qsizetype> m_nextBracketEnd;
    std::vector<qsizetype> m_environmentLines;
    bool m_environmentIndexed = false;
};

QString joinLines(const QList<QStringView>& lines, qsizetype first, qsizetype last)
{
    const QChar* begin = lines[first].data();
    const QChar* end = lines[last].data() + lines[last].size();
    if (!begin)
        return QString();
    return QString(begin, end - begin);
}

} // namespace

namespace markdown_detail {

SegmentScan scanSegments(const QList<QStringView>& lines, bool markdownText, bool keepLeadingRun)
{
    SegmentScan scan;
    scan.outsideFenceAtLine.resize(size_t(lines.size()), true);
    BlockEndFinder finder(lines);
    std::optional<FenceMarker> fence;
    qsizetype pendingFirst = -1; // pending lines are always one contiguous range
    qsizetype pendingLast = -1;

    auto addPending = [&](qsizetype i) {
        if (pendingFirst < 0)
            pendingFirst = i;
        pendingLast = i;
    };
    auto flush = [&] {
        if (pendingFirst < 0)
            return;
        bool blank = !(keepLeadingRun && pendingFirst == 0);
        for (qsizetype i = pendingFirst; i <= pendingLast && blank; ++i)
            blank = isBlank(lines[i]);
        if (!blank)
            scan.segments.push_back({MarkdownSourceSegment::markdown(markdownText ? joinLines(lines, pendingFirst, pendingLast) : QString()),
                                     pendingFirst, pendingLast});
        pendingFirst = pendingLast = -1;
    };

    for (qsizetype i = 0; i < lines.size();) {
        scan.outsideFenceAtLine[size_t(i)] = !fence.has_value();
        const QStringView trimmed = finder.trimmed(i);
        if (fence) {
            addPending(i);
            if (MarkdownSplitterMacNS::isClosingFence(trimmed, fence->character, fence->length))
                fence.reset();
            ++i;
            continue;
        }
        if (auto marker = MarkdownSplitterMacNS::fenceMarker(trimmed)) {
            fence = marker;
            addPending(i);
            ++i;
            continue;
        }
        if (beginsIndentedCode(lines[i])) {
            addPending(i);
            ++i;
            continue;
        }
        const std::optional<LaTeXBlockOpener> opener = MarkdownSplitterMacNS::latexBlockOpener(trimmed);
        if (!opener) {
            addPending(i);
            ++i;
            continue;
        }
        const std::optional<qsizetype> end = finder.find(i, *opener);
        if (!end) {
            if (!scan.firstUnresolvedOpener)
                scan.firstUnresolvedOpener = i;
            addPending(i);
            ++i;
            continue;
        }
        flush();
        const QString block = joinLines(lines, i, *end).trimmed();
        if (!block.isEmpty())
            scan.segments.push_back({MarkdownSourceSegment::latexBlock(MarkdownSplitterMacNS::padLaTeXLineBreaks(block)), i, *end});
        for (qsizetype j = i + 1; j <= *end; ++j)
            scan.outsideFenceAtLine[size_t(j)] = true;
        i = *end + 1;
    }
    flush();
    return scan;
}

} // namespace markdown_detail

std::vector<MarkdownSourceSegment> MarkdownSplitterMacNS::splitLaTeXBlocks(const QString& text)
{
    std::vector<MarkdownSourceSegment> segments;
    if (text.isEmpty())
        return segments;
    SegmentScan scan = scanSegments(splitLines(text));
    segments.reserve(scan.segments.size());
    for (LocatedSegment& located : scan.segments)
        segments.push_back(std::move(located.segment));
    return segments;
}

std::optional<FenceMarker> MarkdownSplitterMacNS::fenceMarker(QStringView trimmedLine)
{
    if (trimmedLine.isEmpty())
        return std::nullopt;
    const QChar c = trimmedLine.front();
    if (c != QLatin1Char('`') && c != QLatin1Char('~'))
        return std::nullopt;
    const qsizetype run = endOfCharacterRun(trimmedLine, 0, c);
    if (run < 3)
        return std::nullopt;
    return FenceMarker{c, int(run)};
}

bool MarkdownSplitterMacNS::isClosingFence(QStringView trimmedLine, QChar character, int openingLength)
{
    const qsizetype run = endOfCharacterRun(trimmedLine, 0, character);
    return run >= openingLength && isBlank(trimmedLine.mid(run));
}

std::optional<LaTeXBlockOpener> MarkdownSplitterMacNS::latexBlockOpener(QStringView trimmedLine)
{
    if (trimmedLine.startsWith(QLatin1String("$$")))
        return LaTeXBlockOpener{LaTeXBlockOpener::Kind::doubleDollar, {}};
    if (trimmedLine.startsWith(QLatin1String("\\[")))
        return LaTeXBlockOpener{LaTeXBlockOpener::Kind::bracket, {}};
    if (trimmedLine.startsWith(kBeginPrefix)) {
        const qsizetype nameStart = kBeginPrefix.size();
        const qsizetype close = trimmedLine.indexOf(QLatin1Char('}'), nameStart);
        if (close < 0)
            return std::nullopt;
        const QStringView name = trimmedLine.mid(nameStart, close - nameStart);
        if (name.isEmpty())
            return std::nullopt;
        for (QChar c : name)
            if (c.isSpace() || c == QLatin1Char('\\') || c == QLatin1Char('{'))
                return std::nullopt;
        return LaTeXBlockOpener{LaTeXBlockOpener::Kind::environment, name.toString()};
    }
    return std::nullopt;
}

std::optional<qsizetype> MarkdownSplitterMacNS::findLaTeXBlockEnd(const QList<QStringView>& lines, qsizetype openerIndex,
                                                                   const LaTeXBlockOpener& opener)
{
    BlockEndFinder finder(lines);
    return finder.find(openerIndex, opener);
}

QString MarkdownSplitterMacNS::padLaTeXLineBreaks(const QString& block)
{
    if (!block.contains(QLatin1String("\\\\")))
        return block;
    QStringList lines = block.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = padTrailingLaTeXLineBreak(line);
    return lines.join(QLatin1Char('\n'));
}

QString MarkdownSplitterMacNS::padTrailingLaTeXLineBreak(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    if (end < 3 || line.at(end - 1) != QLatin1Char('\\') || line.at(end - 2) != QLatin1Char('\\'))
        return line;
    const QChar before = line.at(end - 3);
    if (before.isSpace() || before == QLatin1Char('\\'))
        return line;
    QString padded = line;
    padded.insert(end - 2, QLatin1Char(' '));
    return padded;
}

} // namespace velmor
