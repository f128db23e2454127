#include "rendering/markdown/IncrementalMarkdownSplitter.h"

#include "rendering/markdown/MarkdownRenderCache.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <algorithm>
#include <deque>

namespace velmor {

using namespace markdown_detail;

namespace {

struct Cut {
    qsizetype line = 0;       // tail line the unsettled text starts at
    bool insideSegment = false;
    int group = 0;            // the group that continues after an in-segment cut
    size_t firstUnsettled = 0; // index of the first item after the cut
};

// Offset of the start of `line` in a text cut into `lines` at line feeds.
qsizetype offsetOfLine(const QList<QStringView>& lines, qsizetype line)
{
    qsizetype offset = 0;
    for (qsizetype i = 0; i < line; ++i)
        offset += lines[i].size() + 1;
    return offset;
}

} // namespace

IncrementalMarkdownSplitter::IncrementalMarkdownSplitter(std::optional<qreal> width, bool applyBoldRepair,
                                                         MarkdownRenderContext context)
    : m_width(width)
    , m_chunkWidth(MarkdownSplitterMacNS::chunkWidth(width))
    , m_applyBoldRepair(applyBoldRepair)
    , m_context(std::move(context))
    , m_cache(std::make_unique<MarkdownRenderCache>(m_context.style))
{
    m_context.cache = m_cache.get();
}

IncrementalMarkdownSplitter::~IncrementalMarkdownSplitter() = default;

void IncrementalMarkdownSplitter::clearSettled()
{
    m_settledText.clear();
    m_chunks.clear();
    m_settledChunkCount = 0;
    m_openRun.clear();
    m_cutInsideSegment = false;
    m_openGroup = 0;
    m_nextGroup = 1;
}

void IncrementalMarkdownSplitter::reset()
{
    clearSettled();
    m_definesReferences = false;
}

const std::vector<MarkdownChunkMacNS>& IncrementalMarkdownSplitter::update(const QString& text)
{
    if (!text.startsWith(m_settledText))
        reset();
    QStringView tail = QStringView(text).mid(m_settledText.size());
    // A link reference definition ("[label]: destination") anywhere changes links in blocks
    // before and after it; such replies are split whole.
    if (!m_definesReferences && tail.contains(QLatin1String("]:"))) {
        m_definesReferences = true;
        clearSettled();
        tail = text;
    }

    const QList<QStringView> lines = splitLines(tail);
    // After a cut inside a Markdown run the tail's first lines continue that run, which held
    // text before the cut: they are never dropped as blank.
    const SegmentScan scan = scanSegments(lines, false, m_cutInsideSegment);

    std::vector<SplitItem> items = std::move(m_openRun);
    m_openRun.clear();
    const size_t carried = items.size();
    std::deque<InlineFormulaTable> tables;    // items point into these
    std::deque<CmarkDocument> documents;      // and into these, until the update ends

    std::optional<Cut> best;
    auto consider = [&](Cut cut) {
        if (m_definesReferences || cut.line <= 0)
            return;
        if (scan.firstUnresolvedOpener && cut.line > *scan.firstUnresolvedOpener)
            return;
        if (!best || cut.line > best->line)
            best = cut;
    };
    const qsizetype lastLine = lines.size() - 1; // may still be growing

    for (size_t s = 0; s < scan.segments.size(); ++s) {
        const LocatedSegment& located = scan.segments[s];
        const bool continues = s == 0 && located.firstLine == 0 && m_cutInsideSegment
            && located.segment.kind == MarkdownSourceSegment::Kind::markdown;
        const int group = continues ? m_openGroup : m_nextGroup++;
        if (located.segment.kind == MarkdownSourceSegment::Kind::latexBlock) {
            SplitItem item;
            item.group = group;
            item.line = located.firstLine;
            item.chunk = MarkdownChunkMacNS::makeInline(MarkdownSplitterMacNS::renderLaTeXBlock(located.segment.text, m_width, m_context));
            items.push_back(std::move(item));
            if (located.lastLine < lastLine)
                consider(Cut{located.lastLine + 1, false, 0, items.size()});
            continue;
        }
        PreparedRun run = prepareMarkdownRun(lines, located.firstLine, located.lastLine);
        if (run.blank && !continues)
            continue;
        tables.push_back(std::move(run.formulas));
        documents.push_back(CmarkDocument::parse(run.text, {.sourcePositions = true}));
        const size_t firstItem = items.size();
        walkBlocks(documents.back().root(), tables.back(), m_chunkWidth, m_context, group, located.firstLine, items, true);

        const std::span<const QStringView> segmentLines(lines.constData() + located.firstLine,
                                                        size_t(located.lastLine - located.firstLine + 1));
        // cmark-gfm also ends lines at carriage returns; line numbers only match ours without them.
        if (std::any_of(segmentLines.begin(), segmentLines.end(), [](QStringView line) { return line.contains(QLatin1Char('\r')); }))
            continue;
        const std::vector<bool> dashOutside = dashPassOutsideFence(segmentLines);
        // Lines before a cut may later stand alone (when an opener at the cut finds its end);
        // if they are blank to the line passes they are then dropped, whatever cmark-gfm
        // made of them (a lone vertical tab is a paragraph to it). Never settle such lines.
        qsizetype firstTextLine = located.firstLine;
        while (firstTextLine <= located.lastLine && isBlank(lines[firstTextLine]))
            ++firstTextLine;
        for (size_t i = firstItem; i < items.size(); ++i) {
            const qsizetype line = items[i].line;
            if (line <= firstTextLine || line >= lastLine || line > located.lastLine)
                continue;
            // A dash line becomes a break or stays text by the line after it: that line
            // must be complete too.
            if (line + 1 >= lastLine && isDashLine(trimSpacesAndTabs(lines[line])))
                continue;
            // Only where the parser's lines show this block clearly after the one before.
            if (i > firstItem && (items[i - 1].line < 0 || items[i - 1].endLine < 0 || items[i - 1].endLine >= line))
                continue;
            // The block's own line must not be blank to us (a lone vertical tab is text to
            // cmark-gfm): a tail of blank lines would be dropped as a whole.
            if (isBlank(lines[line]) || !isBlank(lines[line - 1]) || !scan.outsideFenceAtLine[size_t(line)]
                || !dashOutside[size_t(line - located.firstLine)])
                continue;
            consider(Cut{line, true, group, i});
        }
    }

    // Settle everything before the cut.
    size_t settledCount = carried;
    if (best) {
        settledCount = best->firstUnsettled;
        if (best->insideSegment && settledCount > 0) {
            SplitItem& boundary = items[settledCount - 1];
            if (boundary.isProse() && boundary.group == best->group)
                renderOtherwise(boundary, m_chunkWidth, m_context);
        }
    }

    m_chunks.erase(m_chunks.begin() + qsizetype(m_settledChunkCount), m_chunks.end());
    std::vector<size_t> chunkEnds;
    assembleChunks(items, m_applyBoldRepair, m_context, m_chunks, &chunkEnds);

    if (best) {
        size_t openStart = settledCount;
        if (best->insideSegment)
            while (openStart > 0 && items[openStart - 1].isProse() && items[openStart - 1].group == best->group)
                --openStart;
        for (size_t end : chunkEnds) {
            if (end > openStart)
                break;
            ++m_settledChunkCount;
        }
        for (size_t i = openStart; i < settledCount; ++i) {
            items[i].node = CmarkNode();
            items[i].formulas = nullptr;
            m_openRun.push_back(std::move(items[i]));
        }
        m_settledText += tail.left(offsetOfLine(lines, best->line));
        m_cutInsideSegment = best->insideSegment;
        m_openGroup = best->group;
    } else {
        for (size_t i = 0; i < carried; ++i)
            m_openRun.push_back(std::move(items[i]));
    }
    return m_chunks;
}

} // namespace velmor
