#pragma once
// Pieces of the message-view splitter shared between its own source files and the
// incremental splitter. Not for use outside this folder.
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <QList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace velmor::markdown_detail {

/// Lines of a text: the pieces between line feeds, empty pieces included.
QList<QStringView> splitLines(QStringView text);

bool isBlank(QStringView line);
/// Trimmed of spaces and tabs only.
QStringView trimSpacesAndTabs(QStringView line);

/// A segment with the source lines it came from (0-based, inclusive).
struct LocatedSegment {
    MarkdownSourceSegment segment;
    qsizetype firstLine = 0;
    qsizetype lastLine = 0;
};

struct SegmentScan {
    std::vector<LocatedSegment> segments;
    /// First line that opens a display block with no end yet: text appended later may still
    /// close it, so nothing from this line on is settled.
    std::optional<qsizetype> firstUnresolvedOpener;
    /// For every line, whether the scan stood outside a fence when the line began.
    std::vector<bool> outsideFenceAtLine;
};

/// With `markdownText` false, Markdown segments carry their lines only (empty text): the
/// splitter reads them from the lines. With `keepLeadingRun`, a blank run of Markdown lines
/// at the very start is kept (it continues a run that began before these lines).
SegmentScan scanSegments(const QList<QStringView>& lines, bool markdownText = true, bool keepLeadingRun = false);

/// For every line, whether the dash-line pass stood outside a fence when the line began.
std::vector<bool> dashPassOutsideFence(std::span<const QStringView> lines);
/// Whether a line (trimmed of spaces and tabs) is a dash line, which the dash-line pass
/// replaces when its neighbours are blank.
bool isDashLine(QStringView trimmed);
/// For every line, whether the dash-line pass replaces it by a thematic break.
std::vector<bool> dashLinesToReplace(std::span<const QStringView> lines);

/// A Markdown run of `lines` (first…last) after inline-formula protection and the dash-line
/// pass: the same text and table as normalizeDashLines(protectInlineFormulas(run)), made in
/// one pass over lines already cut.
struct PreparedRun {
    QString text;
    InlineFormulaTable formulas;
    bool blank = true;
};
PreparedRun prepareMarkdownRun(const QList<QStringView>& lines, qsizetype first, qsizetype last);

/// Where every placeholder token of `formulas` occurs next in `text` at or after `from`:
/// the position and length of the earliest one, or nothing.
struct TokenHit {
    qsizetype position = -1;
    qsizetype length = 0;
    const QString* source = nullptr;
};
TokenHit findNextToken(QStringView text, qsizetype from, const InlineFormulaTable& formulas);

} // namespace velmor::markdown_detail

namespace velmor::markdown_detail {

/// One top-level unit of a split before prose runs are merged: either a chunk of its own or
/// one rendered prose block.
struct SplitItem {
    std::optional<MarkdownChunkMacNS> chunk;
    /// The prose block rendered as the last block of its run (when `renderedAsLast`) or as a
    /// block followed by another one of the same run.
    AttributedText prose;
    bool renderedAsLast = false;
    /// The other rendering, for a block whose successor may still change kind.
    std::optional<AttributedText> proseOtherwise;
    /// Prose items merge only within one group (one Markdown run of the source).
    int group = 0;
    /// First and last source line of the block, relative to the split text (with source
    /// positions); -1 when the parser gave none (cmark-gfm gives none to a paragraph whose
    /// last line became a table's header row).
    qsizetype line = 0;
    qsizetype endLine = 0;
    /// Valid only while the parsed document lives.
    CmarkNode node;
    const InlineFormulaTable* formulas = nullptr;

    bool isProse() const { return !chunk.has_value(); }
};

/// Walks the top-level blocks of one parsed Markdown run into items: one item per block
/// (`itemPerBlock`, for the incremental splitter, which settles blocks one by one), or one
/// item per run of prose blocks, rendered together.
void walkBlocks(CmarkNode document, const InlineFormulaTable& formulas, qreal chunkWidth,
                const MarkdownRenderContext& context, int group, qsizetype firstLine, std::vector<SplitItem>& out,
                bool itemPerBlock);

/// Renders the rendering of a prose item that it does not hold yet.
void renderOtherwise(SplitItem& item, qreal chunkWidth, const MarkdownRenderContext& context);

/// The dataset of a table chunk: makeTableDataset(table, printTable(table), formulas), with
/// every cell read once.
DynamicDataset makeTableChunkDataset(CmarkNode table, const InlineFormulaTable& formulas);

/// Merges items into chunks. `chunkEnds`, when given, receives for every chunk the index one
/// past its last item.
void assembleChunks(std::vector<SplitItem>& items, bool applyBoldRepair, const MarkdownRenderContext& context,
                    std::vector<MarkdownChunkMacNS>& out, std::vector<size_t>* chunkEnds = nullptr);

} // namespace velmor::markdown_detail
