#include "rendering/markdown/InlineNSAttributedStringVisitor.h"

#include "rendering/markdown/MarkdownLinkifier.h"
#include "rendering/markdown/MarkdownRenderCache.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <QStringDecoder>
#include <QVarLengthArray>

namespace velmor {

using namespace markdown_detail;

InlineNSAttributedStringVisitor::InlineNSAttributedStringVisitor(const InlineFormulaTable& inlineLaTeX,
                                                                 const MarkdownRenderContext& context)
    : m_inlineLaTeX(inlineLaTeX), m_context(context)
{
    m_attributeStack.push_back(context.cache ? context.cache->base() : SharedTextAttributes(baseAttributes(context.style)));
}

InlineNSAttributedStringVisitor::InlineNSAttributedStringVisitor(const InlineFormulaTable& inlineLaTeX,
                                                                 const MarkdownRenderContext& context, SharedTextAttributes base)
    : m_inlineLaTeX(inlineLaTeX), m_context(context)
{
    m_attributeStack.push_back(std::move(base));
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
    return *m_attributeStack.back();
}

AttributedText InlineNSAttributedStringVisitor::render(CmarkNode node)
{
    m_out = AttributedText();
    m_out.reserve(256, 8);
    visit(node);
    return std::move(m_out);
}

void InlineNSAttributedStringVisitor::renderAppending(CmarkNode node, AttributedText& out)
{
    m_out = std::move(out);
    visit(node);
    out = std::move(m_out);
    m_out = AttributedText();
}

void InlineNSAttributedStringVisitor::withPushed(SharedTextAttributes attributes, CmarkNode node)
{
    m_attributeStack.push_back(std::move(attributes));
    visitChildren(node);
    m_attributeStack.removeLast();
}

void InlineNSAttributedStringVisitor::appendLinkified(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype start = m_out.length();
    m_out.append(text, m_attributeStack.back());
    // A piece inside a Markdown link keeps that link; bare addresses elsewhere get one.
    if (!currentAttributes().link)
        MarkdownSplitterMacNS::linkifyRun(m_out, m_context.style, start);
}

void InlineNSAttributedStringVisitor::visitText(CmarkNode node)
{
    // Decoded into a stack buffer: most text nodes are short, and this runs for every one.
    const std::string_view utf8 = node.literalUtf8();
    if (utf8.empty())
        return;
    QVarLengthArray<QChar, 512> buffer(qsizetype(utf8.size()));
    // Most text is ASCII, which widens byte by byte; anything else goes through the decoder.
    qsizetype ascii = 0;
    while (ascii < qsizetype(utf8.size()) && static_cast<unsigned char>(utf8[size_t(ascii)]) < 0x80) {
        buffer[ascii] = QChar(char16_t(utf8[size_t(ascii)]));
        ++ascii;
    }
    const QChar* end = buffer.data() + ascii;
    if (ascii < qsizetype(utf8.size())) {
        // Past the start, a byte-order mark is text like any other (as it is to one decoder
        // reading the whole node).
        QStringDecoder decoder(QStringDecoder::Utf8,
                               ascii > 0 ? QStringConverter::Flag::ConvertInitialBom : QStringConverter::Flag::Default);
        end = decoder.appendToBuffer(buffer.data() + ascii, QByteArrayView(utf8.data() + ascii, qsizetype(utf8.size()) - ascii));
    }
    const QStringView text(buffer.data(), end - buffer.data());
    TokenHit hit = findNextToken(text, 0, m_inlineLaTeX);
    qsizetype cursor = 0;
    while (hit.position >= 0) {
        appendLinkified(text.mid(cursor, hit.position - cursor));
        m_out.append(MarkdownSplitterMacNS::renderInlineFormula(*hit.source, currentAttributes(), m_context));
        cursor = hit.position + hit.length;
        hit = findNextToken(text, cursor, m_inlineLaTeX);
    }
    appendLinkified(text.mid(cursor));
}

void InlineNSAttributedStringVisitor::visitCode(CmarkNode node)
{
    // A placeholder can land in a code span the line-based protection could not see (a span
    // running over a line break): it shows its source, never the placeholder.
    const QString code = MarkdownSplitterMacNS::restoreFormulaSources(node.literal(), m_inlineLaTeX);
    if (m_context.cache) {
        m_out.append(code, m_context.cache->derived(m_attributeStack.back(), MarkdownRenderCache::Derivation::code));
        return;
    }
    TextAttributes attributes = currentAttributes();
    attributes.font = m_context.style.monospaceFont;
    m_out.append(code, attributes);
}

void InlineNSAttributedStringVisitor::visitStrong(CmarkNode node)
{
    if (m_context.cache) {
        withPushed(m_context.cache->derived(m_attributeStack.back(), MarkdownRenderCache::Derivation::strong), node);
        return;
    }
    TextAttributes attributes = currentAttributes();
    QFont font = attributes.font.value_or(m_context.style.bodyFont);
    font.setBold(true);
    attributes.font = font;
    withPushed(std::move(attributes), node);
}

void InlineNSAttributedStringVisitor::visitEmph(CmarkNode node)
{
    if (m_context.cache) {
        withPushed(m_context.cache->derived(m_attributeStack.back(), MarkdownRenderCache::Derivation::emphasis), node);
        return;
    }
    TextAttributes attributes = currentAttributes();
    QFont font = attributes.font.value_or(m_context.style.bodyFont);
    font.setItalic(true);
    attributes.font = font;
    withPushed(std::move(attributes), node);
}

void InlineNSAttributedStringVisitor::visitLink(CmarkNode node)
{
    const QString destination = MarkdownSplitterMacNS::restoreFormulaSources(node.url(), m_inlineLaTeX);
    const QUrl url(destination, QUrl::TolerantMode);
    if (destination.isEmpty() || !url.isValid() || url.isEmpty()) {
        visitChildren(node);
        return;
    }
    TextAttributes attributes = currentAttributes();
    attributes.link = url;
    attributes.foreground = m_context.style.linkColor;
    withPushed(std::move(attributes), node);
}

void InlineNSAttributedStringVisitor::visitImage(CmarkNode node)
{
    QString shown = node.title().trimmed();
    if (shown.isEmpty())
        shown = PlainTextVisitor::plainText(node).trimmed();
    if (shown.isEmpty())
        shown = cmarkRenderCommonMark(node).trimmed();
    m_out.append(MarkdownSplitterMacNS::restoreFormulaSources(shown, m_inlineLaTeX), currentAttributes());
}

void InlineNSAttributedStringVisitor::visitLineBreak(CmarkNode)
{
    m_out.append(QStringView(u"\n"), m_attributeStack.back());
}

void InlineNSAttributedStringVisitor::visitSoftBreak(CmarkNode)
{
    m_out.append(QStringView(u" "), m_attributeStack.back());
}

void InlineNSAttributedStringVisitor::visitTooDeep(CmarkNode node)
{
    m_out.append(MarkdownSplitterMacNS::restoreFormulaSources(PlainTextVisitor::plainText(node), m_inlineLaTeX),
                 currentAttributes());
}

// --- splitter operations built on the visitor ---------------------------------------------

AttributedText MarkdownSplitterMacNS::renderBlockInline(CmarkNode block, const InlineFormulaTable& formulas,
                                                        const MarkdownRenderContext& context)
{
    InlineNSAttributedStringVisitor visitor(formulas, context);
    return visitor.render(block);
}

AttributedText MarkdownSplitterMacNS::renderBlockInline(CmarkNode block, const InlineFormulaTable& formulas,
                                                        const MarkdownRenderContext& context, const SharedTextAttributes& base)
{
    InlineNSAttributedStringVisitor visitor(formulas, context, base);
    return visitor.render(block);
}

void MarkdownSplitterMacNS::appendBlockInline(CmarkNode block, const InlineFormulaTable& formulas,
                                              const MarkdownRenderContext& context, const SharedTextAttributes& base,
                                              AttributedText& out)
{
    InlineNSAttributedStringVisitor visitor(formulas, context, base);
    visitor.renderAppending(block, out);
}

void MarkdownSplitterMacNS::linkifyRun(AttributedText& run, const MarkdownTextStyle& style, qsizetype from)
{
    const QStringView piece = QStringView(run.string()).mid(from);
    for (LinkifiedMatch match : MarkdownLinkifier::findLinks(piece)) {
        match.start += from;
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
