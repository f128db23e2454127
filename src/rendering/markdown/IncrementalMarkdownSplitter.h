#pragma once
// Splits a reply that grows while it streams in, re-splitting only its unsettled tail.
//
// Every block before the reply's last top-level block is settled: once a later block has
// started, nothing appended can change it. The splitter keeps the chunks (and the rendered
// prose blocks of a run that may still grow) of the settled prefix, and on each update
// splits only the text after the last settled cut, so a publication costs in proportion to
// the new text, not to the whole reply. The chunks are always those that
// `MarkdownSplitterMacNS::split` gives for the whole text.
//
// A cut is placed only where the passes and the parser start afresh: at the start of a
// complete line that begins a top-level block after a blank line, outside every fence, and
// before any display-formula opener that is still waiting for its end; or right after a
// display block. A text that is not a continuation of the last one (edited, shortened)
// starts over, and so does every update of a text that defines link references (they reach
// back over the whole document).
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <memory>
#include <optional>
#include <vector>

namespace velmor {

class MarkdownRenderCache;

namespace markdown_detail {
struct SplitItem;
}

class IncrementalMarkdownSplitter {
public:
    IncrementalMarkdownSplitter(std::optional<qreal> width, bool applyBoldRepair, MarkdownRenderContext context);
    ~IncrementalMarkdownSplitter();
    IncrementalMarkdownSplitter(const IncrementalMarkdownSplitter&) = delete;
    IncrementalMarkdownSplitter& operator=(const IncrementalMarkdownSplitter&) = delete;

    /// The chunks of `text`, reusing what is settled from the previous update.
    const std::vector<MarkdownChunkMacNS>& update(const QString& text);
    const std::vector<MarkdownChunkMacNS>& chunks() const { return m_chunks; }

    /// Forgets everything settled (formula images became available, the style changed).
    void reset();

    /// The formula renderer for the following updates (one per split where the renderer
    /// works within a per-split time budget). Settled chunks keep what they were given.
    void setFormulaRendering(FormulaRendering* formulas) { m_context.formulas = formulas; }

    /// Length of the settled prefix of the last text (UTF-16 units).
    qsizetype settledLength() const { return m_settledText.size(); }

private:
    void clearSettled();

    std::optional<qreal> m_width;
    qreal m_chunkWidth;
    bool m_applyBoldRepair;
    MarkdownRenderContext m_context;
    std::unique_ptr<MarkdownRenderCache> m_cache;

    QString m_settledText;
    std::vector<MarkdownChunkMacNS> m_chunks;
    size_t m_settledChunkCount = 0;
    std::vector<markdown_detail::SplitItem> m_openRun;
    bool m_cutInsideSegment = false;
    int m_openGroup = 0;
    int m_nextGroup = 1;
    bool m_definesReferences = false;
};

} // namespace velmor
