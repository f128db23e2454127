#include "rendering/markdown/InlineNSAttributedStringVisitor.h"

#include "rendering/markdown/MarkdownLinkifier.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

namespace velmor {

using namespace markdown_detail;

InlineNSAttributedStringVisitor::InlineNSAttributedStringVisitor(const InlineFormulaTable& inlineLaTeX,
                                                                 const MarkdownRenderContext& context)
    : m_inlineLaTeX(inlineLaTeX), m_context(context)
{
    m_attributeStack.push_back(baseAttributes(context.style));
}

TextAttributes InlineNSAttributedStringVisitor::baseAttributes(const MarkdownTextStyle& style)
{
    TextAttributes base;
    base.font = style.bodyFont;
    base.foreground = style.labelColor;
    return base;
}

const TextAttributes& InlineNSAttributedStringVisitor::currentAttributes() const
{
    return m_attributeStack.back();
}

AttributedText InlineNSAttributedStringVisitor::withPushed(TextAttributes attributes, CmarkNode node)
{
    m_attributeStack.push_back(std::move(attributes));
    AttributedText result = visitChildren(node);
    m_attributeStack.pop_back();
    return result;
}

AttributedText InlineNSAttributedStringVisitor::linkifiedPiece(const QString& text) const
{
    AttributedText piece(text, currentAttributes());
    MarkdownSplitterMacNS::linkifyRun(piece, m_context.style);
    return piece;
}

AttributedText InlineNSAttributedStringVisitor::visitText(CmarkNode node)
{
    const QString text = node.literal();
    if (text.isEmpty())
        return {};
    TokenHit hit = findNextToken(text, 0, m_inlineLaTeX);
    if (hit.position < 0)
        return linkifiedPiece(text);
    AttributedText result;
    qsizetype cursor = 0;
    while (hit.position >= 0) {
        if (cursor < hit.position)
            result.append(linkifiedPiece(text.mid(cursor, hit.position - cursor)));
        result.append(MarkdownSplitterMacNS::renderInlineFormula(*hit.source, currentAttributes(), m_context));
        cursor = hit.position + hit.length;
        hit = findNextToken(text, cursor, m_inlineLaTeX);
    }
    if (cursor < text.size())
        result.append(linkifiedPiece(text.mid(cursor)));
    return result;
}

AttributedText InlineNSAttributedStringVisitor::visitCode(CmarkNode node)
{
    // A placeholder can land in a code span the line-based protection could not see (a span
    // running over a line break): it shows its source, never the placeholder.
    TextAttributes attributes = currentAttributes();
    attributes.font = m_context.style.monospaceFont;
    return AttributedText(MarkdownSplitterMacNS::restoreFormulaSources(node.literal(), m_inlineLaTeX), attributes);
}

AttributedText InlineNSAttributedStringVisitor::visitStrong(CmarkNode node)
{
    TextAttributes attributes = currentAttributes();
    QFont font = attributes.font.value_or(m_context.style.bodyFont);
    font.setBold(true);
    attributes.font = font;
    return withPushed(std::move(attributes), node);
}

AttributedText InlineNSAttributedStringVisitor::visitEmph(CmarkNode node)
{
    TextAttributes attributes = currentAttributes();
    QFont font = attributes.font.value_or(m_context.style.bodyFont);
    font.setItalic(true);
    attributes.font = font;
    return withPushed(std::move(attributes), node);
}

AttributedText InlineNSAttributedStringVisitor::visitLink(CmarkNode node)
{
    const QString destination = MarkdownSplitterMacNS::restoreFormulaSources(node.url(), m_inlineLaTeX);
    if (destination.isEmpty())
        return visitChildren(node);
    const QUrl url(destination, QUrl::TolerantMode);
    if (!url.isValid() || url.isEmpty())
        return visitChildren(node);
    TextAttributes attributes = currentAttributes();
    attributes.link = url;
    attributes.foreground = m_context.style.linkColor;
    return withPushed(std::move(attributes), node);
}

AttributedText InlineNSAttributedStringVisitor::visitImage(CmarkNode node)
{
    QString shown = node.title().trimmed();
    if (shown.isEmpty())
        shown = PlainTextVisitor::plainText(node).trimmed();
    if (shown.isEmpty())
        shown = cmarkRenderCommonMark(node).trimmed();
    shown = MarkdownSplitterMacNS::restoreFormulaSources(shown, m_inlineLaTeX);
    return AttributedText(shown, currentAttributes());
}

AttributedText InlineNSAttributedStringVisitor::visitLineBreak(CmarkNode)
{
    return AttributedText(QStringLiteral("\n"), currentAttributes());
}

AttributedText InlineNSAttributedStringVisitor::visitSoftBreak(CmarkNode)
{
    return AttributedText(QStringLiteral(" "), currentAttributes());
}

AttributedText InlineNSAttributedStringVisitor::visitTooDeep(CmarkNode node)
{
    return AttributedText(MarkdownSplitterMacNS::restoreFormulaSources(PlainTextVisitor::plainText(node), m_inlineLaTeX),
                          currentAttributes());
}

// --- splitter operations built on the visitor ---------------------------------------------

AttributedText MarkdownSplitterMacNS::renderBlockInline(CmarkNode block, const InlineFormulaTable& formulas,
                                                        const MarkdownRenderContext& context)
{
    InlineNSAttributedStringVisitor visitor(formulas, context);
    return visitor.visit(block);
}

void MarkdownSplitterMacNS::linkifyRun(AttributedText& run, const MarkdownTextStyle& style)
{
    const std::vector<LinkifiedMatch> matches = MarkdownLinkifier::findLinks(run.string());
    for (const LinkifiedMatch& match : matches) {
        if (run.attributesAt(match.start).link)
            continue;
        run.modifyAttributes(match.start, match.length, [&](TextAttributes& a) {
            a.link = match.url;
            a.foreground = style.linkColor;
        });
    }
}

ParagraphStyle MarkdownSplitterMacNS::defaultParagraphStyle()
{
    ParagraphStyle style;
    style.lineSpacing = 6;
    style.paragraphSpacing = 0;
    return style;
}

void MarkdownSplitterMacNS::applyBaseAttributes(AttributedText& text, const QFont& font, const QColor& color)
{
    if (text.isEmpty())
        return;
    const ParagraphStyle paragraph = defaultParagraphStyle();
    text.modifyAttributes(0, text.length(), [&](TextAttributes& a) {
        if (!a.font)
            a.font = font;
        if (!a.foreground)
            a.foreground = color;
        if (!a.paragraphStyle)
            a.paragraphStyle = paragraph;
    });
}

AttributedText MarkdownSplitterMacNS::renderInlineFormula(const QString& source, const TextAttributes& attributes,
                                                          const MarkdownRenderContext& context)
{
    if (context.formulas) {
        FormulaStyle style;
        const QFont font = attributes.font.value_or(context.style.bodyFont);
        style.fontSize = font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
        style.color = attributes.foreground.value_or(context.style.labelColor);
        if (std::shared_ptr<const FormulaImage> image = context.formulas->renderInline(source, style))
            return AttributedText::attachment(std::move(image), attributes);
    }
    return AttributedText(source, attributes);
}

AttributedText MarkdownSplitterMacNS::renderLaTeXBlock(const QString& blockText, std::optional<qreal> width,
                                                       const MarkdownRenderContext& context)
{
    TextAttributes attributes = InlineNSAttributedStringVisitor::baseAttributes(context.style);
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 6;
    paragraph.paragraphSpacing = 20;
    paragraph.alignment = Qt::AlignHCenter;
    attributes.paragraphStyle = paragraph;
    if (context.formulas) {
        FormulaStyle style;
        const QFont& font = context.style.bodyFont;
        style.fontSize = font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
        style.color = context.style.labelColor;
        if (std::shared_ptr<const FormulaImage> image = context.formulas->renderBlock(blockText, width, style))
            return AttributedText::attachment(std::move(image), attributes);
    }
    return AttributedText(blockText, attributes);
}

} // namespace velmor
