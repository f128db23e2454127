// A run of consecutive prose blocks (paragraphs, headings, lists, thematic breaks) rendered
// into one styled text with the reply's fonts and spacing.
#include "rendering/markdown/BoldMarkerRepair.h"
#include "rendering/markdown/InlineNSAttributedStringVisitor.h"
#include "rendering/markdown/MarkdownRenderCache.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <QCache>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <mutex>

namespace velmor {

namespace {

constexpr qreal kSpacingAfterBlock = 20;
constexpr int kRuleCacheLimit = 24;
constexpr qreal kRuleHeight = 10;
// A rule is an image as wide as the column; no column is wider than this.
constexpr qreal kWidestRule = 8192;

QString decimalWithFraction(qreal value)
{
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QLatin1String(".0");
    return text;
}

} // namespace

MarkdownTextStyle MarkdownTextStyle::fromApplication()
{
    MarkdownTextStyle style;
    style.bodyFont = QGuiApplication::font();
    style.bodyFont.setPixelSize(15);
    style.monospaceFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    style.monospaceFont.setPixelSize(15);
    style.monospaceFont.setStyleHint(QFont::Monospace);
    style.monospaceFont.setFixedPitch(true);
    const QPalette palette = QGuiApplication::palette();
    style.labelColor = palette.color(QPalette::WindowText);
    style.linkColor = palette.color(QPalette::Link);
    style.ruleColor = palette.color(QPalette::PlaceholderText);
    style.ruleColor.setAlphaF(0.1f);
    return style;
}

QFont MarkdownTextStyle::headingFont(int level) const
{
    QFont font = bodyFont;
    font.setPixelSize(level <= 1 ? 23 : level == 2 ? 21 : 20);
    font.setWeight(QFont::Bold);
    font.setItalic(false);
    return font;
}

ParagraphStyle MarkdownSplitterMacNS::blockParagraphStyle()
{
    ParagraphStyle style;
    style.lineSpacing = 6;
    style.paragraphSpacing = kSpacingAfterBlock;
    return style;
}

bool MarkdownSplitterMacNS::isProseBlock(CmarkNode block)
{
    switch (block.kind()) {
    case CmarkNodeKind::Paragraph: {
        CmarkNode child = block.firstChild();
        return !(child && !child.next() && child.kind() == CmarkNodeKind::Image);
    }
    case CmarkNodeKind::List:
    case CmarkNodeKind::Heading:
    case CmarkNodeKind::ThematicBreak:
        return true;
    default:
        return false;
    }
}

AttributedText MarkdownSplitterMacNS::ruleAttachment(const QColor& color, qreal width, qreal spacingAfter)
{
    const qreal w = std::clamp<qreal>(std::ceil(std::isfinite(width) ? width : 1), 1, kWidestRule);
    const QString key = decimalWithFraction(w) + QLatin1Char('-') + QString::number(color.rgba()) + QLatin1Char('-')
        + decimalWithFraction(spacingAfter);

    static std::mutex mutex;
    static QCache<QString, AttributedText> cache(kRuleCacheLimit);
    {
        std::lock_guard lock(mutex);
        if (const AttributedText* cached = cache.object(key))
            return *cached;
    }

    constexpr qreal scale = 2; // drawn at twice the size so it stays crisp on high-density screens
    QImage image(QSize(int(w * scale), int(kRuleHeight * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // 1.6 px high, 4 px above the image's lower edge.
        path.addRoundedRect(QRectF(0, kRuleHeight - 4 - 1.6, w, 1.6), 0.8, 0.8);
        painter.fillPath(path, color);
    }
    auto attachment = std::make_shared<TextAttachment>();
    attachment->image = image;
    attachment->bounds = QRectF(0, 0, w, kRuleHeight);

    TextAttributes attributes;
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 6;
    paragraph.paragraphSpacing = spacingAfter;
    paragraph.alignment = Qt::AlignLeft;
    paragraph.clipsLines = true;
    attributes.paragraphStyle = paragraph;
    AttributedText rule = AttributedText::attachment(std::move(attachment), attributes);

    std::lock_guard lock(mutex);
    cache.insert(key, new AttributedText(rule));
    return rule;
}

void MarkdownSplitterMacNS::appendProseBlock(CmarkNode block, bool isLast, const InlineFormulaTable& formulas,
                                             qreal chunkWidth, AttributedText& result, const MarkdownRenderContext& context)
{
    const SharedTextAttributes base = context.cache
        ? context.cache->base()
        : SharedTextAttributes(InlineNSAttributedStringVisitor::baseAttributes(context.style));
    const qreal spacingAfter = isLast ? 0 : kSpacingAfterBlock;
    switch (block.kind()) {
    case CmarkNodeKind::Paragraph: {
        // Rendered over base attributes that already carry the block style: the same result
        // as adding base attributes and then setting the style, without two passes.
        SharedTextAttributes paragraphBase;
        if (context.cache) {
            paragraphBase = context.cache->withParagraphStyle(base, blockParagraphStyle());
        } else {
            TextAttributes attributes = *base;
            attributes.paragraphStyle = blockParagraphStyle();
            paragraphBase = SharedTextAttributes(std::move(attributes));
        }
        appendBlockInline(block, formulas, context, paragraphBase, result);
        if (!isLast)
            result.append(QStringView(u"\n"), base);
        break;
    }
    case CmarkNodeKind::Heading: {
        AttributedText text = renderBlockInline(block, formulas, context);
        // The heading's font, colour and paragraph style replace whatever the runs carry, so
        // one pass sets all three.
        const QFont font = context.style.headingFont(block.headingLevel());
        const ParagraphStyle paragraph = blockParagraphStyle();
        text.modifyAttributes(0, text.length(), [&](TextAttributes& a) {
            a.font = font;
            a.foreground = context.style.labelColor;
            a.paragraphStyle = paragraph;
        });
        result.append(text);
        if (!isLast)
            result.append(QStringView(u"\n"), base);
        break;
    }
    case CmarkNodeKind::List:
        renderList(block, 0, spacingAfter, formulas, result, base, context);
        break;
    case CmarkNodeKind::ThematicBreak:
        result.append(ruleAttachment(context.style.ruleColor, chunkWidth, spacingAfter));
        if (!isLast)
            result.append(QStringView(u"\n"), base);
        break;
    default:
        break;
    }
}

AttributedText MarkdownSplitterMacNS::renderInlineRun(const std::vector<CmarkNode>& blocks, bool applyBoldRepair,
                                                      const InlineFormulaTable& formulas, qreal chunkWidth,
                                                      const MarkdownRenderContext& context)
{
    AttributedText result;
    for (size_t i = 0; i < blocks.size(); ++i)
        appendProseBlock(blocks[i], i + 1 == blocks.size(), formulas, chunkWidth, result, context);
    if (applyBoldRepair)
        BoldMarkerRepair::repairBoldMarkers(result, context.style.bodyFont);
    return result;
}

} // namespace velmor
