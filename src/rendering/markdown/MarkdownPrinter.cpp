#include "rendering/markdown/MarkdownPrinter.h"

#include <QStringList>

namespace velmor {

namespace {

constexpr int kMaxPrintDepth = 200;

QString chopTrailingNewlines(QString text)
{
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString chopTrailingSpaces(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Prefixes the first line with `first` and every further line with `rest`; empty lines get
// the prefix without its trailing spaces when `prefixEmpty`, and stay empty otherwise.
QString prefixLines(const QString& body, const QString& first, const QString& rest, bool prefixEmpty)
{
    const QStringList lines = body.split(QLatin1Char('\n'));
    QString out;
    out.reserve(body.size() + lines.size() * rest.size() + first.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i > 0)
            out += QLatin1Char('\n');
        const QString& prefix = i == 0 ? first : rest;
        if (line.isEmpty()) {
            if (i == 0 || prefixEmpty)
                out += chopTrailingSpaces(prefix);
            continue;
        }
        out += prefix;
        out += line;
    }
    return out;
}

class Printer {
public:
    QString block(CmarkNode node, int depth)
    {
        // cmark-gfm's own printer is quadratic in nesting depth; past our limit the
        // structure of absurdly nested input is dropped and only its text kept.
        if (depth > kMaxPrintDepth)
            return PlainTextVisitor::plainText(node);
        switch (node.kind()) {
        case CmarkNodeKind::Document: return blocks(node, QStringLiteral("\n\n"), depth);
        case CmarkNodeKind::BlockQuote:
            return prefixLines(blocks(node, QStringLiteral("\n\n"), depth), QStringLiteral("> "),
                               QStringLiteral("> "), true);
        case CmarkNodeKind::List: return list(node, false, depth);
        case CmarkNodeKind::Item: return item(node, node.isOrderedList() ? QStringLiteral("1. ") : QStringLiteral("- "), true, depth);
        case CmarkNodeKind::CodeBlock: return codeBlock(node);
        case CmarkNodeKind::HtmlBlock: return chopTrailingNewlines(node.literal());
        case CmarkNodeKind::ThematicBreak: return QStringLiteral("***");
        case CmarkNodeKind::Table: return MarkdownPrinter::printTable(node);
        default: return chopTrailingNewlines(cmarkRenderCommonMark(node));
        }
    }

private:
    QString blocks(CmarkNode parent, const QString& separator, int depth)
    {
        QString out;
        CmarkNode previous;
        bool previousAlternated = false;
        for (CmarkNode child : parent.children()) {
            if (previous)
                out += separator;
            if (child.kind() == CmarkNodeKind::List) {
                // Two lists side by side only stay two lists when their markers differ.
                const bool follows = previous.kind() == CmarkNodeKind::List
                    && previous.isOrderedList() == child.isOrderedList();
                const bool alternate = follows && !previousAlternated;
                out += list(child, alternate, depth + 1);
                previousAlternated = alternate;
            } else {
                out += block(child, depth + 1);
                previousAlternated = false;
            }
            previous = child;
        }
        return out;
    }

    QString list(CmarkNode list, bool alternate, int depth)
    {
        const bool ordered = list.isOrderedList();
        const bool tight = list.isTightList();
        QString out;
        long long number = list.listStart();
        bool first = true;
        for (CmarkNode child : list.children()) {
            if (!first)
                out += tight ? QStringLiteral("\n") : QStringLiteral("\n\n");
            first = false;
            QString marker;
            if (ordered)
                marker = QString::number(number++) + (alternate ? QLatin1Char(')') : QLatin1Char('.')) + QLatin1Char(' ');
            else
                marker = alternate ? QStringLiteral("* ") : QStringLiteral("- ");
            out += item(child, marker, tight, depth + 1);
        }
        return out;
    }

    QString item(CmarkNode item, const QString& marker, bool tight, int depth)
    {
        QString body = blocks(item, tight ? QStringLiteral("\n") : QStringLiteral("\n\n"), depth);
        QString first = marker;
        if (item.isTaskItem())
            first += item.isTaskChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        if (body.isEmpty())
            return chopTrailingSpaces(first);
        return prefixLines(body, first, QString(marker.size(), QLatin1Char(' ')), false);
    }

    static QString codeBlock(CmarkNode node)
    {
        QString code = node.literal();
        const QString info = node.fenceInfo();
        const QString fence = MarkdownPrinter::fenceFor(info, code);
        if (!code.isEmpty() && !code.endsWith(QLatin1Char('\n')))
            code += QLatin1Char('\n');
        return fence + info + QLatin1Char('\n') + code + fence;
    }
};

int longestRun(const QString& text, QChar c)
{
    int longest = 0, current = 0;
    for (QChar ch : text) {
        current = ch == c ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

QString cellDelimiter(CmarkTableAlignment alignment)
{
    switch (alignment) {
    case CmarkTableAlignment::Left: return QStringLiteral(":--");
    case CmarkTableAlignment::Center: return QStringLiteral(":-:");
    case CmarkTableAlignment::Right: return QStringLiteral("--:");
    case CmarkTableAlignment::None: break;
    }
    return QStringLiteral("---");
}

void appendRow(QString& out, CmarkNode row, int columns)
{
    out += QLatin1Char('|');
    int count = 0;
    for (CmarkNode cell : row.children()) {
        if (cell.kind() != CmarkNodeKind::TableCell)
            continue;
        const QString content = MarkdownPrinter::cellMarkdown(cell);
        if (!content.isEmpty()) {
            out += QLatin1Char(' ');
            out += content;
        }
        out += QStringLiteral(" |");
        ++count;
    }
    for (; count < columns; ++count)
        out += QStringLiteral(" |");
}

} // namespace

QString MarkdownPrinter::print(CmarkNode node)
{
    if (!node)
        return {};
    Printer printer;
    return printer.block(node, 0);
}

QString MarkdownPrinter::fenceFor(const QString& info, const QString& code)
{
    // A backtick fence cannot carry an info string that holds a backtick.
    const QChar c = info.contains(QLatin1Char('`')) ? QLatin1Char('~') : QLatin1Char('`');
    return QString(std::max(3, longestRun(code, c) + 1), c);
}

bool MarkdownPrinter::isPlainCellText(QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': case u'`': case u'*': case u'_': case u'[': case u']': case u'<': case u'>': case u'|': case u'~':
        case u'!': case u'&': case u'\n': case u'\r':
            return false;
        default:
            break;
        }
    }
    return text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace());
}

QString MarkdownPrinter::cellMarkdown(CmarkNode cell)
{
    // Plain text without any character that Markdown or a table could read is written as
    // it stands; everything else goes through cmark-gfm's own escaping.
    QString plain;
    bool simple = true;
    for (CmarkNode child : cell.children()) {
        if (child.kind() != CmarkNodeKind::Text) {
            simple = false;
            break;
        }
        plain += child.literal();
    }
    if (simple && isPlainCellText(plain))
        return plain;

    // cmark-gfm prints a cell as " content |" (followed, for the last header cell, by its
    // own delimiter row on the next line); its escaping of pipes inside cells is kept.
    QString text = cmarkRenderCommonMark(cell);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    if (newline >= 0)
        text.truncate(newline);
    if (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text.trimmed();
}

QString MarkdownPrinter::printTable(CmarkNode table)
{
    const CmarkTable parts(table);
    const std::vector<CmarkTableAlignment> alignments = table.tableAlignments();
    const int columns = std::max<int>(int(alignments.size()), int(parts.headerCells.size()));
    QString out;
    if (parts.headerRow)
        appendRow(out, parts.headerRow, columns);
    else
        appendRow(out, CmarkNode(), columns);
    out += QStringLiteral("\n|");
    for (int i = 0; i < columns; ++i)
        out += cellDelimiter(i < int(alignments.size()) ? alignments[size_t(i)] : CmarkTableAlignment::None) + QLatin1Char('|');
    for (CmarkNode bodyRow : parts.bodyRows) {
        out += QLatin1Char('\n');
        appendRow(out, bodyRow, columns);
    }
    return out;
}

} // namespace velmor
