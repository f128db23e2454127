#pragma once
// Prints a parsed node back as Markdown that cmark-gfm parses into the same block.
//
// Containers (block quotes, lists, items), tables and code blocks are printed here;
// paragraphs, headings and inline content go through cmark-gfm's own CommonMark renderer.
// Differences from cmark-gfm's printer that the rest of the pipeline relies on:
//  - tables use compact delimiter rows ("|---|:-:|--:|"), one row per line, header first;
//  - code blocks are always fenced, with a fence longer than any backtick run in the code
//    (tildes when the info string holds a backtick), the info string on the opening line
//    and no trailing space after a bare fence.
// The result has no trailing line feed.
#include "rendering/markdown/CmarkDocument.h"

#include <QString>

namespace velmor {

class MarkdownPrinter {
public:
    static QString print(CmarkNode node);

    /// The opening and closing fence for a code block with this info string and code.
    static QString fenceFor(const QString& info, const QString& code);
    /// One table as a GFM pipe table.
    static QString printTable(CmarkNode table);
    /// The inline Markdown of one table cell, pipes escaped.
    static QString cellMarkdown(CmarkNode cell);
    /// Whether cell text is printed as it stands: no character Markdown or a table could
    /// read, no surrounding spaces.
    static bool isPlainCellText(QStringView text);
};

} // namespace velmor
