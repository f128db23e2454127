// The split entry: segments, per-run passes, parsing and the walk over top-level blocks.
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include "rendering/markdown/BoldMarkerRepair.h"
#include "rendering/markdown/MarkdownPrinter.h"
#include "rendering/markdown/MarkdownRenderCache.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <cmath>

namespace velmor {

using namespace markdown_detail;

namespace markdown_detail {

void walkBlocks(CmarkNode document, const InlineFormulaTable& formulas, qreal chunkWidth,
                const MarkdownRenderContext& context, int group, qsizetype firstLine, std::vector<SplitItem>& out,
                bool itemPerBlock)
{
    using S = MarkdownSplitterMacNS;
    for (CmarkNode block = document.firstChild(); block; block = block.next()) {
        // A whole split renders each run of prose straight into one text.
        if (!itemPerBlock && S::isProseBlock(block) && block.previous() && S::isProseBlock(block.previous())) {
            SplitItem& run = out.back();
            const CmarkNode next = block.next();
            run.renderedAsLast = !next || !S::isProseBlock(next);
            S::appendProseBlock(block, run.renderedAsLast, formulas, chunkWidth, run.prose, context);
            continue;
        }
        SplitItem item;
        item.group = group;
        item.line = block.startLine() > 0 ? firstLine + block.startLine() - 1 : -1;
        item.endLine = block.endLine() > 0 && item.line >= 0 ? firstLine + block.endLine() - 1 : -1;
        item.node = block;
        item.formulas = &formulas;
        switch (block.kind()) {
        case CmarkNodeKind::Paragraph:
        case CmarkNodeKind::List:
        case CmarkNodeKind::Heading:
        case CmarkNodeKind::ThematicBreak:
            if (S::isProseBlock(block)) {
                const CmarkNode next = block.next();
                item.renderedAsLast = !next || !S::isProseBlock(next);
                S::appendProseBlock(block, item.renderedAsLast, formulas, chunkWidth, item.prose, context);
            } else {
                // A paragraph that is only an image.
                item.chunk = MarkdownChunkMacNS::makeStandalone(S::restoreFormulaSources(MarkdownPrinter::print(block), formulas));
            }
            break;
        case CmarkNodeKind::CodeBlock: {
            MarkdownChunkMacNS::Code code = S::codeChunkContent(block, formulas);
            item.chunk = MarkdownChunkMacNS::makeCode(std::move(code.language), std::move(code.content));
            break;
        }
        case CmarkNodeKind::Table:
            item.chunk = MarkdownChunkMacNS::makeTable(makeTableChunkDataset(block, formulas));
            break;
        default:
            item.chunk = MarkdownChunkMacNS::makeStandalone(S::restoreFormulaSources(MarkdownPrinter::print(block), formulas));
            break;
        }
        out.push_back(std::move(item));
    }
}

void renderOtherwise(SplitItem& item, qreal chunkWidth, const MarkdownRenderContext& context)
{
    if (!item.isProse() || item.proseOtherwise || !item.node || !item.formulas)
        return;
    AttributedText other;
    MarkdownSplitterMacNS::appendProseBlock(item.node, !item.renderedAsLast, *item.formulas, chunkWidth, other, context);
    item.proseOtherwise = std::move(other);
}

void assembleChunks(std::vector<SplitItem>& items, bool applyBoldRepair, const MarkdownRenderContext& context,
                    std::vector<MarkdownChunkMacNS>& out, std::vector<size_t>* chunkEnds)
{
    for (size_t i = 0; i < items.size();) {
        if (!items[i].isProse()) {
            // Chunks of their own are never assembled twice: only prose items are kept.
            out.push_back(std::move(*items[i].chunk));
            ++i;
        } else {
            size_t end = i + 1;
            while (end < items.size() && items[end].isProse() && items[end].group == items[i].group)
                ++end;
            AttributedText run;
            for (size_t k = i; k < end; ++k) {
                const bool last = k + 1 == end;
                const SplitItem& item = items[k];
                run.append(item.renderedAsLast == last || !item.proseOtherwise ? item.prose : *item.proseOtherwise);
            }
            if (applyBoldRepair)
                BoldMarkerRepair::repairBoldMarkers(run, context.style.bodyFont);
            out.push_back(MarkdownChunkMacNS::makeInline(std::move(run)));
            i = end;
        }
        if (chunkEnds)
            chunkEnds->push_back(i);
    }
}

} // namespace markdown_detail

qreal MarkdownSplitterMacNS::chunkWidth(std::optional<qreal> width)
{
    if (width && std::isfinite(*width) && *width > 0)
        return std::max<qreal>(*width - 1, 24);
    return kDefaultChunkWidth;
}

std::vector<MarkdownChunkMacNS> MarkdownSplitterMacNS::makeChunks(CmarkNode document, bool applyBoldRepair,
                                                                  const InlineFormulaTable& formulas, qreal chunkWidth,
                                                                  const MarkdownRenderContext& context)
{
    std::vector<SplitItem> items;
    walkBlocks(document, formulas, chunkWidth, context, 0, 0, items, false);
    std::vector<MarkdownChunkMacNS> chunks;
    assembleChunks(items, applyBoldRepair, context, chunks);
    return chunks;
}

std::vector<MarkdownChunkMacNS> MarkdownSplitterMacNS::split(const QString& text, std::optional<qreal> width,
                                                             bool applyBoldRepair, const MarkdownRenderContext& callerContext)
{
    MarkdownRenderCache cache(callerContext.style);
    MarkdownRenderContext context = callerContext;
    context.cache = &cache;
    const qreal columnWidth = chunkWidth(width);
    std::vector<SplitItem> items;
    items.reserve(64);
    if (text.isEmpty())
        return {};
    const QList<QStringView> lines = splitLines(text);
    const SegmentScan scan = scanSegments(lines, false);
    // Kept alive until the chunks are assembled: items refer to their formula tables.
    std::vector<std::unique_ptr<InlineFormulaTable>> tables;
    int group = 0;
    for (const LocatedSegment& located : scan.segments) {
        ++group;
        if (located.segment.kind == MarkdownSourceSegment::Kind::latexBlock) {
            SplitItem item;
            item.group = group;
            item.chunk = MarkdownChunkMacNS::makeInline(renderLaTeXBlock(located.segment.text, width, context));
            items.push_back(std::move(item));
            continue;
        }
        PreparedRun run = prepareMarkdownRun(lines, located.firstLine, located.lastLine);
        if (run.blank)
            continue;
        tables.push_back(std::make_unique<InlineFormulaTable>(std::move(run.formulas)));
        const CmarkDocument document = CmarkDocument::parse(run.text);
        walkBlocks(document.root(), *tables.back(), columnWidth, context, group, 0, items, false);
    }
    std::vector<MarkdownChunkMacNS> chunks;
    chunks.reserve(items.size());
    assembleChunks(items, applyBoldRepair, context, chunks);
    return chunks;
}

} // namespace velmor
