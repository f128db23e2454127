#pragma once
// Markdown as a plain HTML fragment, for copying tables and replies as HTML. Only block
// structure, tables and code get tags; inline formatting keeps its text. Every piece of the
// source's text is escaped and raw HTML in the source is dropped, so the fragment carries
// no markup but ours.
#include "rendering/markdown/CmarkDocument.h"

#include <QString>

namespace velmor {

class MarkDownToHtml : public CmarkVisitor<QString> {
public:
    /// "&", "<", ">" and the double quote as entities (the apostrophe stays).
    static QString escapeHTML(const QString& text);
    /// The fragment of a parsed document (or any node).
    static QString render(CmarkNode node);
    /// Parses with the pipeline's settings and renders.
    static QString fromMarkdown(const QString& markdown);

protected:
    QString visitHeading(CmarkNode n) override;
    QString visitParagraph(CmarkNode n) override;
    QString visitList(CmarkNode n) override;
    QString visitItem(CmarkNode n) override;
    QString visitCodeBlock(CmarkNode n) override;
    QString visitCode(CmarkNode n) override;
    QString visitText(CmarkNode n) override;
    QString visitThematicBreak(CmarkNode) override { return QStringLiteral("<hr/>\n"); }
    QString visitLineBreak(CmarkNode) override { return QStringLiteral("<br/>"); }
    QString visitSoftBreak(CmarkNode) override { return QStringLiteral("\n"); }
    QString visitTable(CmarkNode n) override;
    QString visitTableRow(CmarkNode n) override;
    QString visitTableCell(CmarkNode n) override;
    QString visitHtmlBlock(CmarkNode) override { return {}; }
    QString visitHtmlInline(CmarkNode) override { return {}; }
    QString visitTooDeep(CmarkNode n) override;
};

} // namespace velmor
