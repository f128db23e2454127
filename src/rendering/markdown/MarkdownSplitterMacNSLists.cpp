// Ordered and unordered lists inside a prose run: a marker line per item, item text and
// nested lists indented 16 px per level, "Title: text" items laid out as a title line.
#include "rendering/markdown/MarkdownRenderCache.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

namespace velmor {

namespace {

constexpr qreal kIndentPerLevel = 16;
// Roman numerals are written greedily with "m" for every thousand, so a huge start number
// would make a marker of millions of letters; past this, numbers stay decimal.
constexpr long long kLargestRomanNumber = 3999;

QString bijectiveBase26(long long n)
{
    QString letters;
    while (n > 0) {
        --n;
        letters.prepend(QChar(u'a' + int(n % 26)));
        n /= 26;
    }
    return letters;
}

QString roman(long long n)
{
    static const std::pair<int, const char*> pairs[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                        {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                        {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto& [value, letters] : pairs)
        for (; n >= value; n -= value)
            out += QLatin1String(letters);
    return out;
}

struct ItemParts {
    std::vector<CmarkNode> content;
    std::vector<CmarkNode> nestedLists;
};

ItemParts splitListItem(CmarkNode item)
{
    ItemParts parts;
    for (CmarkNode child : item.children())
        (child.kind() == CmarkNodeKind::List ? parts.nestedLists : parts.content).push_back(child);
    return parts;
}

QString chopNewline(QString text)
{
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// One content block of an item, every run over `base` (which carries the font, colour and
// paragraph style of the item's text). Code blocks, HTML blocks and tables have no inline
// content of their own; inside a list they are shown as their text rather than dropped.
AttributedText renderItemBlock(CmarkNode block, const InlineFormulaTable& formulas, const SharedTextAttributes& base,
                               const MarkdownRenderContext& context)
{
    AttributedText rendered;
    switch (block.kind()) {
    case CmarkNodeKind::CodeBlock: {
        TextAttributes code = *base;
        code.font = context.style.monospaceFont;
        rendered = AttributedText(MarkdownSplitterMacNS::restoreFormulaSources(chopNewline(block.literal()), formulas), code);
        break;
    }
    case CmarkNodeKind::HtmlBlock:
        rendered = AttributedText(MarkdownSplitterMacNS::restoreFormulaSources(chopNewline(block.literal()), formulas), base);
        break;
    case CmarkNodeKind::Table: {
        bool firstRow = true;
        for (CmarkNode row : block.children()) {
            if (!firstRow)
                rendered.append(QStringView(u"\n"), base);
            firstRow = false;
            bool firstCell = true;
            for (CmarkNode cell : CmarkTable::cellsOf(row)) {
                if (!firstCell)
                    rendered.append(QStringView(u" | "), base);
                firstCell = false;
                rendered.append(MarkdownSplitterMacNS::renderBlockInline(cell, formulas, context, base));
            }
        }
        break;
    }
    default:
        rendered = MarkdownSplitterMacNS::renderBlockInline(block, formulas, context, base);
        break;
    }
    return rendered;
}

AttributedText joinBlocks(std::vector<AttributedText>& rendered, const SharedTextAttributes& base)
{
    AttributedText result;
    for (size_t i = 0; i < rendered.size(); ++i) {
        result.append(rendered[i]);
        if (i + 1 < rendered.size())
            result.append(QStringView(u"\n"), base);
    }
    return result;
}

struct TitledItem {
    AttributedText title;
    std::vector<AttributedText> further;
};

// `rendered` holds each content block rendered once; a titled item reuses them.
std::optional<TitledItem> titledItemParts(const std::vector<CmarkNode>& content, std::vector<AttributedText>& rendered)
{
    if (content.empty() || content.front().kind() != CmarkNodeKind::Paragraph)
        return std::nullopt;
    auto parts = MarkdownSplitterMacNS::splitAtFirstColon(rendered.front());
    if (!parts)
        return std::nullopt;
    TitledItem item{std::move(parts->first), {std::move(parts->second)}};
    for (size_t i = 1; i < rendered.size(); ++i)
        item.further.push_back(std::move(rendered[i]));
    return item;
}

} // namespace

QString MarkdownSplitterMacNS::orderedListMarker(long long number, int depth)
{
    if (depth == 1 && number >= 1)
        return bijectiveBase26(number) + QLatin1Char('.');
    if (depth >= 2 && number >= 1 && number <= kLargestRomanNumber)
        return roman(number) + QLatin1Char('.');
    return QString::number(number) + QLatin1Char('.');
}

QString MarkdownSplitterMacNS::unorderedListMarker(int depth)
{
    if (depth <= 0)
        return QString(QChar(0x2022));
    if (depth == 1)
        return QString(QChar(0x25E6));
    return QString(QChar(0x25AA)) + QChar(0xFE0E);
}

ParagraphStyle MarkdownSplitterMacNS::listParagraphStyle(int depth, bool isLast, qreal spacing, qreal lastSpacing)
{
    ParagraphStyle style;
    style.lineSpacing = 6;
    style.firstLineHeadIndent = depth * kIndentPerLevel;
    style.headIndent = depth * kIndentPerLevel;
    style.paragraphSpacing = isLast ? lastSpacing : spacing;
    return style;
}

std::optional<std::pair<AttributedText, AttributedText>> MarkdownSplitterMacNS::splitAtFirstColon(const AttributedText& text)
{
    const QString& s = text.string();
    if (s.contains(QLatin1Char('\n')))
        return std::nullopt;
    const qsizetype ascii = s.indexOf(QLatin1Char(':'));
    const qsizetype wide = s.indexOf(QChar(0xFF1A));
    if (ascii < 0 && wide < 0)
        return std::nullopt;
    const qsizetype colon = ascii < 0 ? wide : wide < 0 ? ascii : std::min(ascii, wide);
    AttributedText title = text.mid(0, colon + 1).trimmed();
    AttributedText rest = text.mid(colon + 1, s.size()).trimmed();
    if (title.isEmpty() || rest.isEmpty())
        return std::nullopt;
    return std::make_pair(std::move(title), std::move(rest));
}

void MarkdownSplitterMacNS::renderList(CmarkNode list, int depth, qreal trailingSpacing, const InlineFormulaTable& formulas,
                                       AttributedText& result, const SharedTextAttributes& baseAttributes,
                                       const MarkdownRenderContext& context)
{
    std::vector<CmarkNode> items;
    for (CmarkNode child : list.children())
        if (child.kind() == CmarkNodeKind::Item)
            items.push_back(child);
    const bool ordered = list.isOrderedList();
    const long long start = list.listStart();
    // Past the visitor's depth limit a nested list is shown as its plain text.
    if (depth >= CmarkVisitor<int>::kMaxDepth) {
        result.append(PlainTextVisitor::plainText(list), baseAttributes);
        return;
    }

    const SharedTextAttributes& lineFeed = baseAttributes;
    TextAttributes markerBase;
    markerBase.font = context.style.bodyFont;
    markerBase.foreground = context.style.labelColor;
    TextAttributes itemBaseAttributes = *baseAttributes;
    itemBaseAttributes.font = itemBaseAttributes.font.value_or(context.style.bodyFont);
    itemBaseAttributes.foreground = itemBaseAttributes.foreground.value_or(context.style.labelColor);
    const SharedTextAttributes sharedMarkerBase = context.cache ? context.cache->base() : SharedTextAttributes(markerBase);
    // A base that already has a font and colour is the item base itself: sharing the object
    // lets the per-split cache recognise it from one list to the next.
    const SharedTextAttributes sharedItemBase =
        baseAttributes->font && baseAttributes->foreground ? baseAttributes : SharedTextAttributes(itemBaseAttributes);
    auto styled = [&](const SharedTextAttributes& of, const ParagraphStyle& style) {
        if (context.cache)
            return context.cache->withParagraphStyle(of, style);
        TextAttributes attributes = *of;
        attributes.paragraphStyle = style;
        return SharedTextAttributes(std::move(attributes));
    };

    for (size_t i = 0; i < items.size(); ++i) {
        const ItemParts parts = splitListItem(items[i]);
        const bool isLastItem = i + 1 == items.size();
        const qreal spacing = parts.nestedLists.empty() ? trailingSpacing : 0;
        const bool isLast = isLastItem && parts.nestedLists.empty();
        const QString marker = (ordered ? orderedListMarker(start + (long long)i, depth) : unorderedListMarker(depth))
            + QStringLiteral("  ");

        const SharedTextAttributes itemBase = styled(sharedItemBase, listParagraphStyle(depth + 1, isLast, 16, spacing));
        std::vector<AttributedText> rendered;
        rendered.reserve(parts.content.size());
        for (CmarkNode block : parts.content)
            rendered.push_back(renderItemBlock(block, formulas, itemBase, context));
        if (std::optional<TitledItem> titled = titledItemParts(parts.content, rendered)) {
            result.append(marker, styled(sharedMarkerBase, listParagraphStyle(depth, false, 0, 0)));
            ParagraphStyle titleStyle = listParagraphStyle(depth + 1, false, 0, 0);
            titleStyle.paragraphSpacing = 6;
            titled->title.setParagraphStyle(titleStyle);
            result.append(titled->title);
            result.append(QStringView(u"\n"), lineFeed);
            for (size_t j = 0; j < titled->further.size(); ++j) {
                if (j > 0)
                    result.append(QStringView(u"\n"), lineFeed);
                AttributedText& paragraph = titled->further[j];
                const bool lastParagraph = j + 1 == titled->further.size();
                paragraph.setParagraphStyle(lastParagraph ? listParagraphStyle(depth + 1, isLast, 16, spacing)
                                                          : listParagraphStyle(depth + 1, false, 0, 0));
                result.append(paragraph);
            }
        } else {
            result.append(marker, styled(sharedMarkerBase, listParagraphStyle(depth, isLast, 16, spacing)));
            result.append(joinBlocks(rendered, itemBase));
        }

        if (!parts.nestedLists.empty()) {
            result.append(QStringView(u"\n"), lineFeed);
            const qreal nestedTrailing = isLastItem ? trailingSpacing : 16;
            for (size_t k = 0; k < parts.nestedLists.size(); ++k) {
                if (k > 0)
                    result.append(QStringView(u"\n"), lineFeed);
                renderList(parts.nestedLists[k], depth + 1, nestedTrailing, formulas, result, baseAttributes, context);
            }
        } else if (!(isLastItem && trailingSpacing <= 0)) {
            result.append(QStringView(u"\n"), lineFeed);
        }
    }
}

} // namespace velmor
