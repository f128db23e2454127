#pragma once
// The message-view Markdown splitter: turns the Markdown of an assistant reply into the
// ordered chunks that the chat draws (styled prose runs with formula images, standalone
// blocks, code and tables).
//
// Pipeline of `split`:
//   splitLaTeXBlocks      cut the reply into Markdown runs and display-formula blocks
//   protectInlineFormulas replace "$…$" / "\(…\)" by VELMORINLINEFORMULA<n>TOKEN placeholders
//   normalizeDashLines    lone dash lines between blank lines become thematic breaks
//   CmarkDocument::parse  GFM tables, strikethrough, task lists, smart punctuation
//   makeChunks            walk the top-level blocks: prose runs merge into one `inline` chunk,
//                         code blocks, tables and other blocks get chunks of their own
//
// Everything is a pure function of its arguments apart from the image caches behind the
// formula renderer and the rule images. Placeholder tokens never reach a chunk: rendered
// text shows formula images (or the source), every other text gets the source back.
#include "rendering/markdown/AttributedText.h"
#include "rendering/markdown/CmarkDocument.h"
#include "rendering/markdown/DynamicDataset.h"
#include "rendering/markdown/FormulaRendering.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace velmor {

/// A run of Markdown lines or one display-formula block.
struct MarkdownSourceSegment {
    enum class Kind { markdown, latexBlock };
    Kind kind = Kind::markdown;
    QString text;

    static MarkdownSourceSegment markdown(QString text) { return {Kind::markdown, std::move(text)}; }
    static MarkdownSourceSegment latexBlock(QString text) { return {Kind::latexBlock, std::move(text)}; }
    bool operator==(const MarkdownSourceSegment&) const = default;
};

/// The kind of display block a line opens.
struct LaTeXBlockOpener {
    enum class Kind { doubleDollar, bracket, environment };
    Kind kind = Kind::doubleDollar;
    QString environmentName; // for `environment`
    bool operator==(const LaTeXBlockOpener&) const = default;
};

/// A fence seen by the line scanners: its character and the length of the opening run.
struct FenceMarker {
    QChar character;
    int length = 0;
    bool operator==(const FenceMarker&) const = default;
};

/// Placeholder token → formula source (delimiters included), for one Markdown run.
using InlineFormulaTable = QHash<QString, QString>;

struct ProtectedMarkdown {
    QString text;
    InlineFormulaTable formulas;
};

/// Fonts and colours of message text. Build it on the GUI thread (`fromApplication`) and
/// hand it to splits that may run elsewhere.
struct MarkdownTextStyle {
    QFont bodyFont;        // the system font at 15 px
    QFont monospaceFont;   // the fixed-pitch system font at 15 px
    QColor labelColor;
    QColor linkColor;
    QColor ruleColor;      // thematic breaks

    static MarkdownTextStyle fromApplication();
    QFont headingFont(int level) const;
};

class MarkdownRenderCache;

struct MarkdownRenderContext {
    MarkdownTextStyle style = MarkdownTextStyle::fromApplication();
    /// Absent: every formula shows its source.
    FormulaRendering* formulas = nullptr;
    /// Shared attribute sets of one split, set by the splitter while it runs (callers leave
    /// it absent).
    MarkdownRenderCache* cache = nullptr;
};

/// One renderable piece of a reply for the message view.
class MarkdownChunkMacNS {
public:
    enum class Kind { inline_, standalone, code, table };
    struct Code {
        std::optional<QString> language;
        QString content;
        bool operator==(const Code&) const = default;
    };

    static MarkdownChunkMacNS makeInline(AttributedText text) { return MarkdownChunkMacNS(std::move(text)); }
    static MarkdownChunkMacNS makeStandalone(QString markdown) { return MarkdownChunkMacNS(std::move(markdown)); }
    static MarkdownChunkMacNS makeCode(std::optional<QString> language, QString content)
    {
        return MarkdownChunkMacNS(Code{std::move(language), std::move(content)});
    }
    static MarkdownChunkMacNS makeTable(DynamicDataset dataset) { return MarkdownChunkMacNS(std::move(dataset)); }

    Kind kind() const { return Kind(m_payload.index()); }
    const AttributedText& inlineText() const { return std::get<0>(m_payload); }
    const QString& standaloneMarkdown() const { return std::get<1>(m_payload); }
    const Code& code() const { return std::get<2>(m_payload); }
    const DynamicDataset& table() const { return std::get<3>(m_payload); }

    bool operator==(const MarkdownChunkMacNS&) const = default;

private:
    using Payload = std::variant<AttributedText, QString, Code, DynamicDataset>;
    template <typename T>
    explicit MarkdownChunkMacNS(T&& payload) : m_payload(std::forward<T>(payload)) {}
    Payload m_payload;
};

class MarkdownSplitterMacNS {
public:
    static constexpr qreal kDefaultChunkWidth = 300;

    // --- Split entry --------------------------------------------------------------------
    static std::vector<MarkdownChunkMacNS> split(const QString& text, std::optional<qreal> width,
                                                 bool applyBoldRepair, const MarkdownRenderContext& context);
    static std::vector<MarkdownChunkMacNS> makeChunks(CmarkNode document, bool applyBoldRepair,
                                                      const InlineFormulaTable& formulas, qreal chunkWidth,
                                                      const MarkdownRenderContext& context);
    static qreal chunkWidth(std::optional<qreal> width);

    // --- Display-formula segmentation ----------------------------------------------------
    static std::vector<MarkdownSourceSegment> splitLaTeXBlocks(const QString& text);
    static std::optional<FenceMarker> fenceMarker(QStringView trimmedLine);
    static bool isClosingFence(QStringView trimmedLine, QChar character, int openingLength);
    static std::optional<LaTeXBlockOpener> latexBlockOpener(QStringView trimmedLine);
    static std::optional<qsizetype> findLaTeXBlockEnd(const QList<QStringView>& lines, qsizetype openerIndex,
                                                      const LaTeXBlockOpener& opener);
    static QString padLaTeXLineBreaks(const QString& block);
    static QString padTrailingLaTeXLineBreak(const QString& line);

    // --- Inline formula protection ------------------------------------------------------
    static QString tokenPrefix() { return QStringLiteral("VELMORINLINEFORMULA"); }
    static ProtectedMarkdown protectInlineFormulas(const QString& text);
    static QString protectInlineFormulasInLine(QStringView line, int& counter, const QString& wholeText,
                                               InlineFormulaTable& formulas);
    static std::optional<qsizetype> findClosingDollar(QStringView line, qsizetype openIndex);
    static std::optional<qsizetype> findInlineParenEnd(QStringView line, qsizetype backslashIndex);
    static qsizetype endOfCharacterRun(QStringView line, qsizetype start, QChar character);
    static QString makeInlineFormulaToken(const QString& source, int& counter, const QString& wholeText,
                                          InlineFormulaTable& formulas);
    /// Every token of the table in `text` replaced by its formula source.
    static QString restoreFormulaSources(const QString& text, const InlineFormulaTable& formulas);

    // --- Dash lines ---------------------------------------------------------------------
    static QString normalizeDashLines(const QString& text);
    static std::optional<QChar> fenceCharacter(QStringView lineTrimmedOfSpaces);
    static bool isIsolatedLine(std::span<const QStringView> lines, qsizetype index);

    // --- Inline text, lists, prose runs -------------------------------------------------
    static AttributedText renderBlockInline(CmarkNode block, const InlineFormulaTable& formulas,
                                            const MarkdownRenderContext& context);
    /// The same with `base` under every run: when `base` holds a font, a colour and a
    /// paragraph style, the result needs no `applyBaseAttributes` pass.
    static AttributedText renderBlockInline(CmarkNode block, const InlineFormulaTable& formulas,
                                            const MarkdownRenderContext& context, const SharedTextAttributes& base);
    /// The same appended to `out`.
    static void appendBlockInline(CmarkNode block, const InlineFormulaTable& formulas, const MarkdownRenderContext& context,
                                  const SharedTextAttributes& base, AttributedText& out);
    static AttributedText renderInlineFormula(const QString& source, const TextAttributes& attributes,
                                              const MarkdownRenderContext& context);
    static AttributedText renderLaTeXBlock(const QString& blockText, std::optional<qreal> width,
                                           const MarkdownRenderContext& context);
    /// Bare web addresses in a plain piece (from `from` on) become links; text that already
    /// is a link stays as it is.
    static void linkifyRun(AttributedText& run, const MarkdownTextStyle& style, qsizetype from = 0);
    /// Adds the font, colour and default paragraph style where a run has none.
    static void applyBaseAttributes(AttributedText& text, const QFont& font, const QColor& color);
    static ParagraphStyle defaultParagraphStyle();

    static QString orderedListMarker(long long number, int depth);
    static QString unorderedListMarker(int depth);
    static ParagraphStyle listParagraphStyle(int depth, bool isLast, qreal spacing, qreal lastSpacing);
    static void renderList(CmarkNode list, int depth, qreal trailingSpacing, const InlineFormulaTable& formulas,
                           AttributedText& result, const SharedTextAttributes& baseAttributes,
                           const MarkdownRenderContext& context);
    /// Splits at the first ":" or "：" of a one-line text into the trimmed title (with its
    /// colon) and the trimmed rest; nothing when either would be empty.
    static std::optional<std::pair<AttributedText, AttributedText>> splitAtFirstColon(const AttributedText& text);

    static AttributedText renderInlineRun(const std::vector<CmarkNode>& blocks, bool applyBoldRepair,
                                          const InlineFormulaTable& formulas, qreal chunkWidth,
                                          const MarkdownRenderContext& context);
    /// One prose block of a run, followed by its separator unless it is the run's last.
    static void appendProseBlock(CmarkNode block, bool isLast, const InlineFormulaTable& formulas, qreal chunkWidth,
                                 AttributedText& result, const MarkdownRenderContext& context);
    static ParagraphStyle blockParagraphStyle();
    static AttributedText ruleAttachment(const QColor& color, qreal width, qreal spacingAfter);
    static bool isProseBlock(CmarkNode block);

    // --- Code and tables ----------------------------------------------------------------
    static MarkdownChunkMacNS::Code codeChunkContent(CmarkNode codeBlock, const InlineFormulaTable& formulas);
    static DynamicDataset makeTableDataset(CmarkNode table, const QString& printedMarkdown,
                                           const InlineFormulaTable& formulas);
    static JSONValue parseCellValue(const QString& text);
    static bool isNumericRow(const std::map<QString, JSONValue>& row, const QString& xField);
};

} // namespace velmor
