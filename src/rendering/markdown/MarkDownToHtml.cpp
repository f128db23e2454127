#include "rendering/markdown/MarkDownToHtml.h"

#include <QRegularExpression>

namespace velmor {

QString MarkDownToHtml::escapeHTML(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

QString MarkDownToHtml::render(CmarkNode node)
{
    MarkDownToHtml visitor;
    return visitor.visit(node);
}

QString MarkDownToHtml::fromMarkdown(const QString& markdown)
{
    const CmarkDocument document = CmarkDocument::parse(markdown);
    return render(document.root());
}

QString MarkDownToHtml::visitHeading(CmarkNode n)
{
    const QString level = QString::number(n.headingLevel());
    return QStringLiteral("<h") + level + QLatin1Char('>') + visitChildren(n) + QStringLiteral("</h") + level
        + QLatin1Char('>');
}

QString MarkDownToHtml::visitParagraph(CmarkNode n)
{
    return QStringLiteral("<p>") + visitChildren(n) + QStringLiteral("</p>\n");
}

QString MarkDownToHtml::visitList(CmarkNode n)
{
    const bool ordered = n.isOrderedList();
    return (ordered ? QStringLiteral("<ol>\n") : QStringLiteral("<ul>\n")) + visitChildren(n)
        + (ordered ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n"));
}

QString MarkDownToHtml::visitItem(CmarkNode n)
{
    return QStringLiteral("<li>") + visitChildren(n) + QStringLiteral("</li>\n");
}

QString MarkDownToHtml::visitCodeBlock(CmarkNode n)
{
    // The language is the info string's first word, as fence info is written ("json title=x").
    const QString info = n.fenceInfo().trimmed();
    const QString language = info.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    QString html = language.isEmpty()
        ? QStringLiteral("<pre><code>")
        : QStringLiteral("<pre><code class=\"language-") + escapeHTML(language) + QStringLiteral("\">");
    return html + escapeHTML(n.literal()) + QStringLiteral("</code></pre>\n");
}

QString MarkDownToHtml::visitCode(CmarkNode n)
{
    return QStringLiteral("<code>") + escapeHTML(n.literal()) + QStringLiteral("</code>");
}

QString MarkDownToHtml::visitText(CmarkNode n)
{
    return escapeHTML(n.literal());
}

QString MarkDownToHtml::visitTable(CmarkNode n)
{
    const CmarkTable table(n);
    QString html = QStringLiteral("<table>\n");
    if (table.headerRow) {
        html += QStringLiteral("<thead>\n<tr>");
        for (CmarkNode cell : table.headerCells)
            html += visit(cell);
        html += QStringLiteral("</tr>\n</thead>\n");
    }
    html += QStringLiteral("<tbody>\n");
    for (CmarkNode row : table.bodyRows)
        html += visit(row);
    html += QStringLiteral("</tbody>\n</table>\n");
    return html;
}

QString MarkDownToHtml::visitTableRow(CmarkNode n)
{
    return QStringLiteral("<tr>") + visitChildren(n) + QStringLiteral("</tr>\n");
}

QString MarkDownToHtml::visitTableCell(CmarkNode n)
{
    return QStringLiteral("<td>") + visitChildren(n) + QStringLiteral("</td>");
}

QString MarkDownToHtml::visitTooDeep(CmarkNode n)
{
    // Absurdly nested input keeps its text, escaped like everything else.
    return escapeHTML(PlainTextVisitor::plainText(n));
}

} // namespace velmor
