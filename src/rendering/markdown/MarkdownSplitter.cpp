#include "rendering/markdown/MarkdownSplitter.h"

#include "rendering/markdown/AttributedText.h"
#include "rendering/markdown/BoldMarkerRepair.h"
#include "rendering/markdown/MarkdownLinkifier.h"
#include "rendering/markdown/MarkdownPrinter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <atomic>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace velmor {

namespace {

std::atomic<int> g_estimatedCharsPerLine{30};

bool isSpaceOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QFont systemFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

StyledAttributes fontAttributes(const QFont& font)
{
    StyledAttributes attributes;
    attributes.font = font;
    return attributes;
}

const QString kBlockGap = QStringLiteral("\n\n");
constexpr int kMaxListDepth = 100;

// One item of a list: indent, marker, two spaces, then its blocks (or its titled form),
// then its nested lists one depth deeper.
struct ListRenderer {
    const MarkdownInlineHooks& hooks;

    void renderItem(const QString& marker, int depth, const std::vector<CmarkNode>& content,
                    const std::vector<CmarkNode>& nested, bool isLast, StyledText& run)
    {
        const QString prefix = QString(depth * 2, QLatin1Char(' ')) + marker + QStringLiteral("  ");
        run.append(prefix);
        if (auto parts = titledItemParts(content)) {
            run.append(parts->first);
            run.append(QStringLiteral("\n"));
            run.append(MarkdownSplitter::hangingIndentedBody(parts->second, prefix));
        } else {
            run.append(itemBlocks(content));
        }
        if (!nested.empty()) {
            StyledAttributes spaced;
            spaced.paragraphSpacing = 16;
            run.append(QStringLiteral("\n"), spaced);
            for (size_t i = 0; i < nested.size(); ++i) {
                const CmarkNode list = nested[i];
                if (depth + 1 >= kMaxListDepth) {
                    // Hostile nesting (thousands of "- - - …") would exhaust the stack; past
                    // any readable depth the rest of the list is kept as plain text.
                    run.append(MarkdownSplitter::plainText(list));
                } else if (list.isOrderedList())
                    renderOrderedList(list, depth + 1, run);
                else
                    renderUnorderedList(list, depth + 1, false, run);
                if (i + 1 < nested.size())
                    run.append(QStringLiteral("\n"));
            }
        }
        if (!isLast)
            run.append(kBlockGap);
    }

    void renderOrderedList(CmarkNode list, int depth, StyledText& run)
    {
        const std::vector<CmarkNode> items = list.childList();
        const long long start = list.listStart();
        for (size_t k = 0; k < items.size(); ++k) {
            auto [content, nested] = MarkdownSplitter::splitListItem(items[k]);
            renderItem(MarkdownSplitter::orderedListMarker(start + (long long)k, depth), depth, content, nested,
                       k + 1 == items.size(), run);
        }
    }

    void renderUnorderedList(CmarkNode list, int depth, bool trailingBlankLine, StyledText& run)
    {
        const std::vector<CmarkNode> items = list.childList();
        for (size_t k = 0; k < items.size(); ++k) {
            auto [content, nested] = MarkdownSplitter::splitListItem(items[k]);
            renderItem(MarkdownSplitter::unorderedListMarker(depth), depth, content, nested, k + 1 == items.size(), run);
        }
        if (trailingBlankLine)
            run.append(kBlockGap);
    }

    StyledText itemBlocks(const std::vector<CmarkNode>& blocks)
    {
        StyledText result;
        for (size_t i = 0; i < blocks.size(); ++i) {
            MarkdownSplitter::InlineAttributedStringVisitor visitor(hooks);
            result.append(visitor.renderChildren(blocks[i]));
            if (i + 1 < blocks.size())
                result.append(QStringLiteral("\n"));
        }
        return result;
    }

    std::optional<std::pair<StyledText, StyledText>> titledItemParts(const std::vector<CmarkNode>& content)
    {
        if (content.size() != 1 || content[0].kind() != CmarkNodeKind::Paragraph)
            return std::nullopt;
        const std::vector<CmarkNode> inlines = content[0].childList();
        if (inlines.size() < 2 || inlines[0].kind() != CmarkNodeKind::Strong || inlines[1].kind() != CmarkNodeKind::Text)
            return std::nullopt;
        const auto colon = MarkdownSplitter::splitAtLeadingColon(inlines[1].literal());
        if (!colon)
            return std::nullopt;
        MarkdownSplitter::InlineAttributedStringVisitor titleVisitor(hooks);
        StyledText title = titleVisitor.renderStrong(inlines[0]);
        title.append(colon->first);
        StyledText body;
        if (!colon->second.isEmpty())
            body.append(colon->second);
        for (size_t i = 2; i < inlines.size(); ++i) {
            MarkdownSplitter::InlineAttributedStringVisitor visitor(hooks);
            body.append(visitor.visit(inlines[i]));
        }
        if (body.string().trimmed().isEmpty())
            return std::nullopt;
        return std::make_pair(std::move(title), std::move(body));
    }
};

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

// --- Standard inline passes ---------------------------------------------------------------

namespace {

TextAttributes toTextAttributes(const StyledAttributes& a)
{
    TextAttributes t;
    t.font = a.font;
    t.foreground = a.foreground;
    t.link = a.link;
    if (a.paragraphSpacing) {
        ParagraphStyle style;
        style.paragraphSpacing = *a.paragraphSpacing;
        t.paragraphStyle = style;
    }
    return t;
}

StyledAttributes toStyledAttributes(const TextAttributes& t)
{
    StyledAttributes a;
    a.font = t.font;
    a.foreground = t.foreground;
    a.link = t.link;
    if (t.paragraphStyle)
        a.paragraphSpacing = t.paragraphStyle->paragraphSpacing;
    return a;
}

StyledText standardLinkify(const QString& text, const StyledAttributes& attributes)
{
    StyledText result;
    qsizetype position = 0;
    for (const LinkifiedMatch& match : MarkdownLinkifier::findLinks(text)) {
        result.append(text.mid(position, match.start - position), attributes);
        StyledAttributes linked = attributes;
        linked.link = match.url;
        result.append(text.mid(match.start, match.length), linked);
        position = match.start + match.length;
    }
    result.append(text.mid(position), attributes);
    return result;
}

void standardBoldRepair(StyledText& run)
{
    if (!run.string().contains(QLatin1String("**")))
        return;
    AttributedText text;
    for (const StyledText::Run& piece : run.runs())
        text.append(run.string().mid(piece.start, piece.length), toTextAttributes(piece.attributes));
    BoldMarkerRepair::repairSemiboldMarkers(text, systemFont(16));
    StyledText repaired;
    for (const AttributedText::Run& piece : text.runs())
        repaired.append(text.string().mid(piece.start, piece.length), toStyledAttributes(text.attributesAt(piece.start)));
    run = std::move(repaired);
}

} // namespace

const MarkdownInlineHooks& MarkdownInlineHooks::standard()
{
    static const MarkdownInlineHooks hooks{standardLinkify, standardBoldRepair};
    return hooks;
}

// --- Chunk model, pre-pass, plain text ----------------------------------------------------

int MarkdownSplitter::estimatedCharsPerLine() { return g_estimatedCharsPerLine.load(); }
void MarkdownSplitter::setEstimatedCharsPerLine(int value) { g_estimatedCharsPerLine.store(value); }

bool MarkdownSplitter::isDashRuleLine(QStringView line)
{
    if (line.isEmpty())
        return false;
    QString rest;
    for (QChar c : line)
        if (!c.isSpace())
            rest += c;
    if (rest.isEmpty())
        return false;
    if (rest == QLatin1String("-") || rest == QLatin1String("--"))
        return true;
    for (QChar c : rest)
        if (c != QChar(0x2014) && c != QChar(0x2013) && c != QChar(0x2015))
            return false;
    return true;
}

QString MarkdownSplitter::normalizeMarkdown(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return unified;
    auto isBlank = [&](qsizetype i) {
        return i < 0 || i >= lines.size() || lines[i].trimmed().isEmpty();
    };
    QString fence;
    QStringList out = lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView trimmed = trimSpacesAndTabs(lines[i]);
        if (!fence.isEmpty()) {
            if (trimmed == fence)
                fence.clear();
            continue;
        }
        if (trimmed.startsWith(QLatin1String("```"))) {
            fence = QStringLiteral("```");
        } else if (trimmed.startsWith(QLatin1String("~~~"))) {
            fence = QStringLiteral("~~~");
        } else if (isDashRuleLine(trimmed) && isBlank(i - 1) && isBlank(i + 1)) {
            out[i] = QStringLiteral("---");
        }
    }
    return out.join(QLatin1Char('\n'));
}

QString MarkdownSplitter::plainText(CmarkNode node)
{
    return PlainTextVisitor::plainText(node);
}

// --- Inline visitor -----------------------------------------------------------------------

const StyledAttributes& MarkdownSplitter::strongAttributes()
{
    static const StyledAttributes attributes = [] {
        QFont font = systemFont(16);
        font.setWeight(QFont::DemiBold);
        return fontAttributes(font);
    }();
    return attributes;
}

const StyledAttributes& MarkdownSplitter::emphasisAttributes()
{
    static const StyledAttributes attributes = [] {
        QFont font = systemFont(16);
        font.setWeight(QFont::Normal);
        font.setItalic(true);
        return fontAttributes(font);
    }();
    return attributes;
}

const StyledAttributes& MarkdownSplitter::inlineCodeAttributes()
{
    static const StyledAttributes attributes = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        return fontAttributes(font);
    }();
    return attributes;
}

StyledText MarkdownSplitter::linkified(const QString& text, const StyledAttributes& attributes,
                                       const MarkdownInlineHooks& hooks)
{
    if (hooks.linkify)
        return hooks.linkify(text, attributes);
    return StyledText(text, attributes);
}

const StyledAttributes& MarkdownSplitter::InlineAttributedStringVisitor::current() const
{
    static const StyledAttributes empty;
    return m_stack.isEmpty() ? empty : m_stack.last();
}

StyledText MarkdownSplitter::InlineAttributedStringVisitor::styled(CmarkNode node, const StyledAttributes& attributes)
{
    m_stack.append(current().mergedWith(attributes));
    StyledText result = visitChildren(node);
    m_stack.removeLast();
    return result;
}

StyledText MarkdownSplitter::InlineAttributedStringVisitor::visitText(CmarkNode n)
{
    if (m_linkDepth == 0)
        return linkified(n.literal(), current(), m_hooks);
    return StyledText(n.literal(), current());
}

StyledText MarkdownSplitter::InlineAttributedStringVisitor::visitCode(CmarkNode n)
{
    return StyledText(n.literal(), current().mergedWith(inlineCodeAttributes()));
}

StyledText MarkdownSplitter::InlineAttributedStringVisitor::visitLink(CmarkNode n)
{
    StyledAttributes container;
    const QString destination = n.url();
    if (!destination.isEmpty()) {
        const QUrl url(destination, QUrl::StrictMode);
        if (url.isValid())
            container.link = url;
    }
    m_stack.append(current().mergedWith(container));
    ++m_linkDepth;
    StyledText result = visitChildren(n);
    --m_linkDepth;
    m_stack.removeLast();
    return result;
}

StyledText MarkdownSplitter::InlineAttributedStringVisitor::visitImage(CmarkNode n)
{
    QString shown = n.title().trimmed();
    if (shown.isEmpty())
        shown = plainText(n).trimmed();
    if (shown.isEmpty())
        shown = cmarkRenderCommonMark(n).trimmed();
    if (shown.isEmpty())
        shown = QStringLiteral("[Image]");
    return StyledText(shown, current());
}

// --- Block rendering ----------------------------------------------------------------------

QFont MarkdownSplitter::headingFont(int level)
{
    QFont font = systemFont(level <= 1 ? 23 : level == 2 ? 21 : 20);
    font.setWeight(QFont::Bold);
    return font;
}

QColor MarkdownSplitter::thematicBreakColor()
{
    static const QColor color(0x8e, 0x8e, 0x93);
    return color;
}

QString MarkdownSplitter::orderedListMarker(long long number, int depth)
{
    if (depth <= 0 || number < 1)
        return QString::number(number) + QLatin1Char('.');
    QString text;
    if (depth == 1) {
        long long n = number;
        while (n > 0) {
            --n;
            text.prepend(QChar(u'a' + int(n % 26)));
            n /= 26;
        }
    } else {
        static const std::pair<long long, const char*> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
        long long n = number;
        // Past a few thousand the numeral is only a long run of "m"; keep it bounded.
        if (n > 100000)
            return QString::number(number) + QLatin1Char('.');
        for (const auto& [value, numeral] : numerals)
            while (n >= value) {
                text += QLatin1String(numeral);
                n -= value;
            }
    }
    return text + QLatin1Char('.');
}

QString MarkdownSplitter::unorderedListMarker(int depth)
{
    if (depth <= 0)
        return QString(QChar(0x2022));
    if (depth == 1)
        return QString(QChar(0x25E6));
    return QString(QChar(0x25AA)) + QChar(0xFE0E);
}

std::pair<std::vector<CmarkNode>, std::vector<CmarkNode>> MarkdownSplitter::splitListItem(CmarkNode item)
{
    std::vector<CmarkNode> content, nested;
    for (CmarkNode child : item.children())
        (child.kind() == CmarkNodeKind::List ? nested : content).push_back(child);
    return {content, nested};
}

std::optional<std::pair<QString, QString>> MarkdownSplitter::splitAtLeadingColon(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i >= text.size())
        return std::nullopt;
    const QChar c = text[i];
    if (c != QLatin1Char(':') && c != QChar(0xFF1A))
        return std::nullopt;
    qsizetype rest = i + 1;
    while (rest < text.size() && text[rest].isSpace())
        ++rest;
    return std::make_pair(QString(c), text.mid(rest));
}

qreal MarkdownSplitter::measuredTextWidth(const QString& text)
{
    return std::ceil(QFontMetricsF(systemFont(15)).horizontalAdvance(text));
}

QString MarkdownSplitter::hangingIndent(qreal width)
{
    qreal unit = measuredTextWidth(QString(QChar(0x00A0)));
    if (unit <= 1)
        unit = 1;
    const qreal ratio = width / unit;
    long long count = std::isfinite(ratio) ? std::llround(std::min(ratio, 1000.0)) : 2;
    if (count < 2)
        count = 2;
    return QString(qsizetype(count), QChar(0x00A0));
}

StyledText MarkdownSplitter::hangingIndentedBody(const StyledText& body, const QString& itemPrefix)
{
    const QString indent = hangingIndent(measuredTextWidth(itemPrefix));
    if (indent.isEmpty() || body.isEmpty())
        return body;
    StyledText result;
    qsizetype start = 0;
    const QString& text = body.string();
    while (start < text.size()) {
        result.append(indent);
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
        result.append(body.mid(start, end - start));
        start = end;
    }
    return result;
}

StyledText MarkdownSplitter::renderInlineRun(const std::vector<CmarkNode>& blocks, bool applyBoldRepair,
                                             const MarkdownInlineHooks& hooks)
{
    StyledText run;
    ListRenderer lists{hooks};
    for (size_t i = 0; i < blocks.size(); ++i) {
        const CmarkNode block = blocks[i];
        const bool last = i + 1 == blocks.size();
        switch (block.kind()) {
        case CmarkNodeKind::Paragraph: {
            InlineAttributedStringVisitor visitor(hooks);
            run.append(visitor.renderChildren(block));
            if (!last)
                run.append(kBlockGap);
            break;
        }
        case CmarkNodeKind::Heading: {
            InlineAttributedStringVisitor visitor(hooks);
            StyledText heading = visitor.renderChildren(block);
            heading.mergeAttributes(fontAttributes(headingFont(block.headingLevel())));
            run.append(heading);
            run.append(kBlockGap);
            break;
        }
        case CmarkNodeKind::ThematicBreak: {
            StyledAttributes rule;
            rule.foreground = thematicBreakColor();
            run.append(QString(std::max(0, estimatedCharsPerLine()), QChar(0x2500)), rule);
            run.append(kBlockGap);
            break;
        }
        case CmarkNodeKind::List:
            if (block.isOrderedList()) {
                lists.renderOrderedList(block, 0, run);
                if (!last)
                    run.append(kBlockGap);
            } else {
                lists.renderUnorderedList(block, 0, !last, run);
            }
            break;
        default: break;
        }
    }
    if (applyBoldRepair && hooks.repairBoldMarkers)
        hooks.repairBoldMarkers(run);
    return run;
}

// --- Payloads -----------------------------------------------------------------------------

std::pair<std::optional<QString>, QString> MarkdownSplitter::parseCodeFence(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype opening = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView trimmed = trimSpacesAndTabs(lines[i]);
        if (trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"))) {
            opening = i;
            break;
        }
    }
    if (opening < 0)
        return {std::nullopt, text};
    const QStringView trimmed = trimSpacesAndTabs(lines[opening]);
    const QStringView fence = trimmed.left(3);
    const QString language = trimSpacesAndTabs(trimmed.mid(3)).toString();
    qsizetype closing = lines.size();
    for (qsizetype i = lines.size() - 1; i > opening; --i) {
        if (trimSpacesAndTabs(lines[i]) == fence) {
            closing = i;
            break;
        }
    }
    const QString content = lines.mid(opening + 1, closing - opening - 1).join(QLatin1Char('\n'));
    return {language.isEmpty() ? std::nullopt : std::optional<QString>(language), content};
}

MarkdownChunk::Code MarkdownSplitter::codeBlockPayload(CmarkNode codeBlock)
{
    const QString language = trimSpacesAndTabs(codeBlock.fenceInfo()).toString();
    QString content = codeBlock.literal();
    if (content.endsWith(QLatin1Char('\n')))
        content.chop(1);
    return {language.isEmpty() ? std::nullopt : std::optional<QString>(language), content};
}

JSONValue MarkdownSplitter::parseCellValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return JSONValue::null();
    {
        qsizetype i = (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-')) ? 1 : 0;
        bool digits = i < trimmed.size();
        for (qsizetype j = i; j < trimmed.size() && digits; ++j)
            digits = trimmed[j] >= QLatin1Char('0') && trimmed[j] <= QLatin1Char('9');
        if (digits) {
            bool ok = false;
            const qlonglong value = trimmed.toLongLong(&ok, 10);
            if (ok)
                return JSONValue::fromInt(value);
        }
    }
    {
        const QByteArray utf8 = trimmed.toUtf8();
        char* end = nullptr;
        const double value = strtod_l(utf8.constData(), &end, cLocale());
        if (end && end != utf8.constData() && end == utf8.constData() + utf8.size()
            && !std::isspace(static_cast<unsigned char>(utf8[0])))
            return JSONValue::fromDouble(value);
    }
    const QString lower = trimmed.toLower();
    if (lower == QLatin1String("true"))
        return JSONValue::fromBool(true);
    if (lower == QLatin1String("false"))
        return JSONValue::fromBool(false);
    return JSONValue::fromString(trimmed);
}

DynamicDataset MarkdownSplitter::makeTableDataset(CmarkNode table, const QString& markdown)
{
    const CmarkTable parts(table);
    auto columnName = [](CmarkNode cell, qsizetype j) {
        const QString name = plainText(cell).trimmed();
        return name.isEmpty() ? QStringLiteral("col%1").arg(j) : name;
    };
    QStringList names;
    for (qsizetype j = 0; j < qsizetype(parts.headerCells.size()); ++j)
        names.append(columnName(parts.headerCells[size_t(j)], j));
    bool firstRowIsHeader = false;
    if (names.isEmpty() && !parts.bodyRows.empty()) {
        const std::vector<CmarkNode> cells = CmarkTable::cellsOf(parts.bodyRows.front());
        for (qsizetype j = 0; j < qsizetype(cells.size()); ++j)
            names.append(columnName(cells[size_t(j)], j));
        firstRowIsHeader = true;
    }
    if (names.isEmpty())
        names.append(QStringLiteral("x"));

    DynamicDataset dataset;
    dataset.xField = names.first();
    dataset.rawContent = markdown;
    dataset.rowValuesAreNumeric = true;
    for (size_t r = firstRowIsHeader ? 1 : 0; r < parts.bodyRows.size(); ++r) {
        std::map<QString, JSONValue> row;
        const std::vector<CmarkNode> cells = CmarkTable::cellsOf(parts.bodyRows[r]);
        for (qsizetype j = 0; j < qsizetype(cells.size()); ++j) {
            const QString key = j < names.size() ? names[j] : QStringLiteral("col%1").arg(j);
            row[key] = parseCellValue(plainText(cells[size_t(j)]).trimmed());
        }
        for (const auto& [key, value] : row)
            if (key != dataset.xField && !value.isNumber())
                dataset.rowValuesAreNumeric = false;
        dataset.rows.push_back(std::move(row));
    }
    return dataset;
}

QString parseMarkdownTable(const QString& markdown)
{
    auto isDelimiterRow = [](const QString& line) {
        const QString trimmed = line.trimmed();
        bool dash = false;
        for (QChar c : trimmed) {
            if (c == QLatin1Char('-'))
                dash = true;
            else if (c != QLatin1Char('|') && c != QLatin1Char(':') && !c.isSpace())
                return false;
        }
        return dash;
    };
    QStringList csv;
    for (const QString& line : markdown.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (isDelimiterRow(line))
            continue;
        qsizetype start = 0, end = line.size();
        auto trimmable = [](QChar c) { return c == QLatin1Char('|') || c == QLatin1Char(' '); };
        while (start < end && trimmable(line[start]))
            ++start;
        while (end > start && trimmable(line[end - 1]))
            --end;
        if (start == end) {
            csv.append(QString());
            continue;
        }
        QStringList cells;
        for (const QString& piece : line.mid(start, end - start).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            QString cell = piece.trimmed();
            cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            cells.append(QLatin1Char('"') + cell + QLatin1Char('"'));
        }
        csv.append(cells.join(QLatin1Char(',')));
    }
    return csv.join(QLatin1Char('\n'));
}

// --- Split entry --------------------------------------------------------------------------

std::vector<MarkdownChunk> MarkdownSplitter::split(const QString& text, std::optional<qreal> width,
                                                   bool applyBoldRepair, const MarkdownInlineHooks& hooks)
{
    if (width) {
        const qreal quotient = std::floor(*width / 15.5);
        // A width that is not finite or gives no sensible line length leaves the estimate.
        if (std::isfinite(quotient) && quotient < qreal(std::numeric_limits<int>::max()))
            setEstimatedCharsPerLine(std::max(int(std::max(quotient, qreal(0))), 4));
    }
    const CmarkDocument document = CmarkDocument::parse(normalizeMarkdown(text));
    return makeChunks(document.root(), applyBoldRepair, hooks);
}

std::vector<MarkdownChunk> MarkdownSplitter::makeChunks(CmarkNode document, bool applyBoldRepair,
                                                        const MarkdownInlineHooks& hooks)
{
    std::vector<MarkdownChunk> chunks;
    std::vector<CmarkNode> pending;
    auto flush = [&] {
        if (pending.empty())
            return;
        chunks.push_back(MarkdownChunk::makeInline(renderInlineRun(pending, applyBoldRepair, hooks)));
        pending.clear();
    };
    for (CmarkNode block : document.children()) {
        switch (block.kind()) {
        case CmarkNodeKind::Paragraph:
            if (block.childCount() == 1 && block.firstChild().kind() == CmarkNodeKind::Image) {
                flush();
                chunks.push_back(MarkdownChunk::makeStandalone(cmarkRenderCommonMark(block.firstChild()).trimmed()));
            } else {
                pending.push_back(block);
            }
            break;
        case CmarkNodeKind::List:
        case CmarkNodeKind::Heading:
        case CmarkNodeKind::ThematicBreak: pending.push_back(block); break;
        case CmarkNodeKind::CodeBlock: {
            flush();
            // Taken from the node itself: re-reading a printed fence loses code that holds a
            // fence line or an info string with backticks.
            MarkdownChunk::Code code = codeBlockPayload(block);
            chunks.push_back(MarkdownChunk::makeCode(std::move(code.language), std::move(code.content)));
            break;
        }
        case CmarkNodeKind::Table:
            flush();
            chunks.push_back(MarkdownChunk::makeTable(makeTableDataset(block, MarkdownPrinter::printTable(block))));
            break;
        default:
            flush();
            chunks.push_back(MarkdownChunk::makeStandalone(MarkdownPrinter::print(block)));
            break;
        }
    }
    flush();
    return chunks;
}

} // namespace velmor
