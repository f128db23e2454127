#pragma once
// The declarative-view Markdown splitter: turns Markdown (documents, replies for the PDF
// export) into the ordered chunks that the document view and the export draw: merged prose
// runs as `StyledText`, standalone blocks as Markdown, code and tables as payloads.
//
// Pipeline of `split`: line estimate, `normalizeMarkdown` (line feeds, lone dash lines become
// rules), `CmarkDocument::parse`, `makeChunks` (top-level blocks only).
//
// Bare web addresses (`MarkdownLinkifier`) and leftover literal bold markers
// (`BoldMarkerRepair`) are handled through `MarkdownInlineHooks`, the standard passes unless a
// caller hands in others.
#include "rendering/markdown/CmarkDocument.h"
#include "rendering/markdown/DynamicDataset.h"
#include "rendering/markdown/StyledText.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velmor {

/// One renderable piece for the declarative views.
class MarkdownChunk {
public:
    enum class Kind { inline_, standalone, code, table };
    struct Code {
        std::optional<QString> language;
        QString content;
        bool operator==(const Code&) const = default;
    };

    static MarkdownChunk makeInline(StyledText text) { return MarkdownChunk(std::move(text)); }
    static MarkdownChunk makeStandalone(QString markdown) { return MarkdownChunk(std::move(markdown)); }
    static MarkdownChunk makeCode(std::optional<QString> language, QString content)
    {
        return MarkdownChunk(Code{std::move(language), std::move(content)});
    }
    static MarkdownChunk makeTable(DynamicDataset dataset) { return MarkdownChunk(std::move(dataset)); }

    Kind kind() const { return Kind(m_payload.index()); }
    const StyledText& inlineText() const { return std::get<0>(m_payload); }
    const QString& standaloneMarkdown() const { return std::get<1>(m_payload); }
    const Code& code() const { return std::get<2>(m_payload); }
    const DynamicDataset& table() const { return std::get<3>(m_payload); }

private:
    using Payload = std::variant<StyledText, QString, Code, DynamicDataset>;
    template <typename T>
    explicit MarkdownChunk(T&& payload) : m_payload(std::forward<T>(payload)) {}
    Payload m_payload;
};

/// Optional passes over rendered text. `linkify` turns a plain piece into styled text with
/// bare web addresses linked; `repairBoldMarkers` fixes literal "**" left in a finished run.
struct MarkdownInlineHooks {
    std::function<StyledText(const QString& text, const StyledAttributes& attributes)> linkify;
    std::function<void(StyledText& run)> repairBoldMarkers;

    /// The linkifier and the semibold marker repair shared with the message-view splitter.
    static const MarkdownInlineHooks& standard();
};

class MarkdownSplitter {
public:
    // --- Chunk model, pre-pass, plain text ------------------------------------------------
    /// Characters that fill one line of the view; the length of a thematic-break rule.
    /// Process-wide, last writer wins; GUI thread only.
    static int estimatedCharsPerLine();
    static void setEstimatedCharsPerLine(int value);

    static QString normalizeMarkdown(const QString& text);
    static bool isDashRuleLine(QStringView line);
    static QString plainText(CmarkNode node);

    // --- Inline visitor -------------------------------------------------------------------
    class InlineAttributedStringVisitor;
    static const StyledAttributes& strongAttributes();
    static const StyledAttributes& emphasisAttributes();
    static const StyledAttributes& inlineCodeAttributes();
    static StyledText linkified(const QString& text, const StyledAttributes& attributes,
                                const MarkdownInlineHooks& hooks);

    // --- Block rendering ------------------------------------------------------------------
    static StyledText renderInlineRun(const std::vector<CmarkNode>& blocks, bool applyBoldRepair,
                                      const MarkdownInlineHooks& hooks = MarkdownInlineHooks::standard());
    static QFont headingFont(int level);
    static QColor thematicBreakColor();
    static QString orderedListMarker(long long number, int depth);
    static QString unorderedListMarker(int depth);
    static std::pair<std::vector<CmarkNode>, std::vector<CmarkNode>> splitListItem(CmarkNode item);
    static std::optional<std::pair<QString, QString>> splitAtLeadingColon(const QString& text);
    static qreal measuredTextWidth(const QString& text);
    static QString hangingIndent(qreal width);
    static StyledText hangingIndentedBody(const StyledText& body, const QString& itemPrefix);

    // --- Payloads -------------------------------------------------------------------------
    static std::pair<std::optional<QString>, QString> parseCodeFence(const QString& text);
    /// The code chunk of a code block, from its info string and literal.
    static MarkdownChunk::Code codeBlockPayload(CmarkNode codeBlock);
    static DynamicDataset makeTableDataset(CmarkNode table, const QString& markdown);
    static JSONValue parseCellValue(const QString& text);

    // --- Split entry ----------------------------------------------------------------------
    static std::vector<MarkdownChunk> split(const QString& text, std::optional<qreal> width, bool applyBoldRepair,
                                            const MarkdownInlineHooks& hooks = MarkdownInlineHooks::standard());
    static std::vector<MarkdownChunk> makeChunks(CmarkNode document, bool applyBoldRepair,
                                                 const MarkdownInlineHooks& hooks = MarkdownInlineHooks::standard());
};

/// The inline content of one block as styled text. One fresh visitor per block.
class MarkdownSplitter::InlineAttributedStringVisitor : public CmarkVisitor<StyledText> {
public:
    explicit InlineAttributedStringVisitor(const MarkdownInlineHooks& hooks = MarkdownInlineHooks::standard()) : m_hooks(hooks) {}

    StyledText renderChildren(CmarkNode node) { return visitChildren(node); }
    StyledText renderStrong(CmarkNode node) { return visit(node); }

    int linkDepth() const { return m_linkDepth; }
    qsizetype stackSize() const { return m_stack.size(); }

protected:
    StyledText visitText(CmarkNode n) override;
    StyledText visitEmph(CmarkNode n) override { return styled(n, emphasisAttributes()); }
    StyledText visitStrong(CmarkNode n) override { return styled(n, strongAttributes()); }
    StyledText visitCode(CmarkNode n) override;
    StyledText visitLink(CmarkNode n) override;
    StyledText visitImage(CmarkNode n) override;
    StyledText visitSoftBreak(CmarkNode) override { return StyledText(QStringLiteral(" "), current()); }
    StyledText visitLineBreak(CmarkNode) override { return StyledText(QStringLiteral("\n"), current()); }
    StyledText visitTooDeep(CmarkNode n) override { return StyledText(plainText(n), current()); }

private:
    const StyledAttributes& current() const;
    StyledText styled(CmarkNode node, const StyledAttributes& attributes);

    MarkdownInlineHooks m_hooks;
    QList<StyledAttributes> m_stack{StyledAttributes{}};
    int m_linkDepth = 0;
};

/// A Markdown pipe table as CSV text: delimiter rows left out, every cell quoted.
QString parseMarkdownTable(const QString& markdown);

} // namespace velmor
