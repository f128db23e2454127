#include "rendering/markdown/MarkdownToAttributedString.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>

#include <cmath>

namespace velmor {

namespace {

QFont systemFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QTextBlockFormat blockFormat(const std::optional<MarkdownToAttributedString::ParagraphStyle>& style)
{
    QTextBlockFormat format;
    if (!style)
        return format;
    format.setLeftMargin(style->headIndent);
    format.setTextIndent(style->firstLineHeadIndent - style->headIndent);
    if (style->lineSpacing > 0)
        format.setLineHeight(style->lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(style->paragraphSpacing);
    if (style->tabStop)
        format.setTabPositions({QTextOption::Tab(*style->tabStop, QTextOption::LeftTab)});
    return format;
}

} // namespace

MarkdownToAttributedString::Theme MarkdownToAttributedString::Theme::fromApplication()
{
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    return {text, withAlpha(text, 0.5), withAlpha(text, 0.26), QColor(0, 122, 255)};
}

QFont MarkdownToAttributedString::bodyFont() { return systemFont(14); }

QFont MarkdownToAttributedString::headingFont(int level)
{
    static const int sizes[] = {24, 20, 18, 16, 15, 15};
    QFont font = systemFont(sizes[std::clamp(level, 1, 6) - 1]);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont MarkdownToAttributedString::monospacedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

MarkdownToAttributedString::Result MarkdownToAttributedString::render(CmarkNode document, Theme theme)
{
    MarkdownToAttributedString visitor(std::move(theme));
    visitor.visit(document);
    return visitor.m_out;
}

MarkdownToAttributedString::Result MarkdownToAttributedString::fromMarkdown(const QString& markdown, Theme theme)
{
    const CmarkDocument document = CmarkDocument::parse(markdown);
    return render(document.root(), std::move(theme));
}

QTextCharFormat MarkdownToAttributedString::bodyFormat() const
{
    QTextCharFormat format;
    format.setFont(bodyFont());
    format.setForeground(m_theme.label);
    return format;
}

int MarkdownToAttributedString::append(const QString& text, const QTextCharFormat& format)
{
    m_out.text += text;
    m_out.formats.insert(m_out.formats.end(), size_t(text.size()), format);
    m_out.styles.insert(m_out.styles.end(), size_t(text.size()), std::nullopt);
    return 0;
}

void MarkdownToAttributedString::setStyle(qsizetype from, qsizetype to, const ParagraphStyle& style)
{
    for (qsizetype i = from; i < to; ++i)
        m_out.styles[size_t(i)] = style;
}

void MarkdownToAttributedString::trimTrailingNewlines(int n)
{
    qsizetype count = 0;
    while (count < length() && m_out.text[length() - 1 - count] == QLatin1Char('\n'))
        ++count;
    const qsizetype remove = count - n;
    if (remove <= 0)
        return;
    m_out.text.chop(remove);
    m_out.formats.resize(m_out.formats.size() - size_t(remove));
    m_out.styles.resize(m_out.styles.size() - size_t(remove));
}

int MarkdownToAttributedString::visitParagraph(CmarkNode n)
{
    const qsizetype start = length();
    visitChildren(n);
    if (m_isInsideListItem) {
        append(QStringLiteral("\n"), QTextCharFormat());
    } else {
        append(QStringLiteral("\n\n"), QTextCharFormat());
        setStyle(start, length(), ParagraphStyle{0, 0, 2, 5, std::nullopt, 0});
    }
    return 0;
}

int MarkdownToAttributedString::visitHeading(CmarkNode n)
{
    const qsizetype start = length();
    visitChildren(n);
    append(QStringLiteral("\n"), QTextCharFormat());
    const QFont font = headingFont(n.headingLevel());
    for (qsizetype i = start; i < length(); ++i)
        m_out.formats[size_t(i)].setFont(font);
    return 0;
}

int MarkdownToAttributedString::visitCodeBlock(CmarkNode n)
{
    const qsizetype start = length();
    QTextCharFormat format;
    format.setFont(monospacedFont());
    format.setForeground(m_theme.secondaryLabel);
    append(n.literal() + QStringLiteral("\n\n"), format);
    setStyle(start, length(), ParagraphStyle{15, 0, 1.5, 5, std::nullopt, 0});
    return 0;
}

int MarkdownToAttributedString::visitThematicBreak(CmarkNode)
{
    QTextCharFormat format;
    format.setFont(bodyFont());
    format.setForeground(m_theme.tertiaryLabel);
    return append(QString(28, QChar(0x2500)) + QStringLiteral("\n\n"), format);
}

int MarkdownToAttributedString::visitCode(CmarkNode n)
{
    QTextCharFormat format;
    format.setFont(monospacedFont());
    format.setForeground(m_theme.link);
    return append(n.literal(), format);
}

int MarkdownToAttributedString::addTrait(CmarkNode n, bool bold)
{
    const qsizetype start = length();
    visitChildren(n);
    for (qsizetype i = start; i < length(); ++i) {
        QTextCharFormat& format = m_out.formats[size_t(i)];
        QFont font = format.hasProperty(QTextFormat::FontFamilies) || format.hasProperty(QTextFormat::FontPixelSize)
            ? format.font()
            : bodyFont();
        if (bold)
            font.setWeight(QFont::Bold);
        else
            font.setItalic(true);
        format.setFont(font);
    }
    return 0;
}

int MarkdownToAttributedString::visitLink(CmarkNode n)
{
    const qsizetype start = length();
    visitChildren(n);
    const QString destination = n.url();
    if (length() == start || destination.isEmpty())
        return 0;
    const QUrl url(destination, QUrl::StrictMode);
    if (!url.isValid())
        return 0;
    for (qsizetype i = start; i < length(); ++i) {
        QTextCharFormat& format = m_out.formats[size_t(i)];
        format.setAnchor(true);
        format.setAnchorHref(url.toString(QUrl::FullyEncoded));
        format.setForeground(m_theme.link);
        format.setFontUnderline(true);
    }
    return 0;
}

int MarkdownToAttributedString::visitList(CmarkNode n)
{
    ++m_listDepth;
    const bool ordered = n.isOrderedList();
    long long number = n.listStart() > 0 || ordered ? n.listStart() : 1;
    for (CmarkNode item : n.children()) {
        if (item.kind() != CmarkNodeKind::Item)
            continue;
        renderItem(item, ordered ? QString::number(number++) + QLatin1Char('.') : QString(QChar(0x2022)));
    }
    trimTrailingNewlines(1);
    append(QStringLiteral("\n"), QTextCharFormat());
    --m_listDepth;
    return 0;
}

void MarkdownToAttributedString::renderItem(CmarkNode item, const QString& marker)
{
    const qsizetype start = length();
    append(marker + QLatin1Char('\t'), bodyFormat());
    std::vector<CmarkNode> nested, content;
    for (CmarkNode child : item.children())
        (child.kind() == CmarkNodeKind::List ? nested : content).push_back(child);
    const bool saved = m_isInsideListItem;
    m_isInsideListItem = true;
    for (CmarkNode block : content)
        visit(block);
    m_isInsideListItem = saved;
    trimTrailingNewlines(1);
    if (length() > start)
        applyListStyle(start, length(), marker);
    if (!nested.empty()) {
        if (!endsWith(QStringLiteral("\n")))
            append(QStringLiteral("\n"), QTextCharFormat());
        for (CmarkNode list : nested)
            visit(list);
        trimTrailingNewlines(1);
    }
    if (!endsWith(QStringLiteral("\n")))
        append(QStringLiteral("\n"), QTextCharFormat());
}

void MarkdownToAttributedString::applyListStyle(qsizetype from, qsizetype to, const QString& marker)
{
    const qreal indent = std::max(0, (m_listDepth - 1) * 20);
    const qreal markerWidth = std::ceil(QFontMetricsF(bodyFont()).horizontalAdvance(marker));
    const qreal head = indent + markerWidth + 8;
    for (qsizetype i = from; i < to; ++i) {
        ParagraphStyle style = m_out.styles[size_t(i)].value_or(ParagraphStyle{});
        style.firstLineHeadIndent = indent;
        style.headIndent = head;
        style.tabStop = head;
        style.defaultTabInterval = head;
        style.lineSpacing = std::max<qreal>(style.lineSpacing, 2);
        m_out.styles[size_t(i)] = style;
    }
}

int MarkdownToAttributedString::visitBlockQuote(CmarkNode n)
{
    const qsizetype start = length();
    visitChildren(n);
    trimTrailingNewlines(2);
    if (!endsWith(QStringLiteral("\n\n")))
        append(QStringLiteral("\n"), QTextCharFormat());
    if (length() == start)
        return 0;
    for (qsizetype i = start; i < length(); ++i) {
        ParagraphStyle style = m_out.styles[size_t(i)].value_or(ParagraphStyle{});
        style.firstLineHeadIndent += 16;
        style.headIndent += 16;
        style.lineSpacing = std::max<qreal>(style.lineSpacing, 2);
        style.paragraphSpacing = std::max<qreal>(style.paragraphSpacing, 5);
        m_out.styles[size_t(i)] = style;
    }
    return 0;
}

void MarkdownToAttributedString::Result::toTextDocument(QTextDocument& document) const
{
    document.clear();
    QTextCursor cursor(&document);
    qsizetype lineStart = 0;
    bool firstBlock = true;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        // A paragraph takes the style of its first character (its line feed when empty).
        const qsizetype styleIndex = lineStart < text.size() ? lineStart : text.size() - 1;
        const QTextBlockFormat block = styleIndex >= 0 ? blockFormat(styles[size_t(styleIndex)]) : QTextBlockFormat();
        // An empty line keeps its line feed's char format, so a blank line inside a code
        // block still reads as code.
        const QTextCharFormat blockChars = styleIndex >= 0 ? formats[size_t(styleIndex)] : QTextCharFormat();
        if (firstBlock) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(blockChars);
        } else {
            cursor.insertBlock(block, blockChars);
        }
        firstBlock = false;
        qsizetype runStart = lineStart;
        for (qsizetype i = lineStart + 1; i <= lineEnd; ++i) {
            if (i == lineEnd || !(formats[size_t(i)] == formats[size_t(runStart)])) {
                cursor.insertText(text.mid(runStart, i - runStart), formats[size_t(runStart)]);
                runStart = i;
            }
        }
        if (lineEnd >= text.size())
            break;
        lineStart = lineEnd + 1;
    }
}

} // namespace velmor
