#include "rendering/markdown/CmarkDocument.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

// Node types of the GFM extensions; the extension library exports them but installs no
// header that declares them. Their values are assigned when the extensions register.
extern "C" {
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace velmor {

namespace {

struct Extensions {
    cmark_syntax_extension* table = nullptr;
    cmark_syntax_extension* strikethrough = nullptr;
    cmark_syntax_extension* tasklist = nullptr;
};

const Extensions& extensions()
{
    static Extensions ext;
    static std::once_flag once;
    std::call_once(once, [] {
        cmark_gfm_core_extensions_ensure_registered();
        ext.table = cmark_find_syntax_extension("table");
        ext.strikethrough = cmark_find_syntax_extension("strikethrough");
        ext.tasklist = cmark_find_syntax_extension("tasklist");
    });
    return ext;
}

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

// --- CmarkNode ---------------------------------------------------------------------------

CmarkNodeKind CmarkNode::kind() const
{
    if (!m_node)
        return CmarkNodeKind::Other;
    const cmark_node_type type = cmark_node_get_type(m_node);
    switch (type) {
    case CMARK_NODE_DOCUMENT: return CmarkNodeKind::Document;
    case CMARK_NODE_BLOCK_QUOTE: return CmarkNodeKind::BlockQuote;
    case CMARK_NODE_LIST: return CmarkNodeKind::List;
    case CMARK_NODE_ITEM: return CmarkNodeKind::Item;
    case CMARK_NODE_CODE_BLOCK: return CmarkNodeKind::CodeBlock;
    case CMARK_NODE_HTML_BLOCK: return CmarkNodeKind::HtmlBlock;
    case CMARK_NODE_CUSTOM_BLOCK: return CmarkNodeKind::CustomBlock;
    case CMARK_NODE_PARAGRAPH: return CmarkNodeKind::Paragraph;
    case CMARK_NODE_HEADING: return CmarkNodeKind::Heading;
    case CMARK_NODE_THEMATIC_BREAK: return CmarkNodeKind::ThematicBreak;
    case CMARK_NODE_FOOTNOTE_DEFINITION: return CmarkNodeKind::FootnoteDefinition;
    case CMARK_NODE_TEXT: return CmarkNodeKind::Text;
    case CMARK_NODE_SOFTBREAK: return CmarkNodeKind::SoftBreak;
    case CMARK_NODE_LINEBREAK: return CmarkNodeKind::LineBreak;
    case CMARK_NODE_CODE: return CmarkNodeKind::Code;
    case CMARK_NODE_HTML_INLINE: return CmarkNodeKind::HtmlInline;
    case CMARK_NODE_CUSTOM_INLINE: return CmarkNodeKind::CustomInline;
    case CMARK_NODE_EMPH: return CmarkNodeKind::Emph;
    case CMARK_NODE_STRONG: return CmarkNodeKind::Strong;
    case CMARK_NODE_LINK: return CmarkNodeKind::Link;
    case CMARK_NODE_IMAGE: return CmarkNodeKind::Image;
    case CMARK_NODE_FOOTNOTE_REFERENCE: return CmarkNodeKind::FootnoteReference;
    default: break;
    }
    // The extension node types exist only once the extensions are registered.
    static const struct ExtensionTypes {
        cmark_node_type table, row, cell, strikethrough;
    } ext = [] {
        extensions();
        return ExtensionTypes{CMARK_NODE_TABLE, CMARK_NODE_TABLE_ROW, CMARK_NODE_TABLE_CELL, CMARK_NODE_STRIKETHROUGH};
    }();
    if (type == ext.table)
        return CmarkNodeKind::Table;
    if (type == ext.row)
        return CmarkNodeKind::TableRow;
    if (type == ext.cell)
        return CmarkNodeKind::TableCell;
    if (type == ext.strikethrough)
        return CmarkNodeKind::Strikethrough;
    return CmarkNodeKind::Other;
}

bool CmarkNode::isBlock() const
{
    return m_node && (cmark_node_get_type(m_node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

const char* CmarkNode::typeName() const
{
    return m_node ? cmark_node_get_type_string(m_node) : "";
}

CmarkNode CmarkNode::parent() const { return CmarkNode(m_node ? cmark_node_parent(m_node) : nullptr); }
CmarkNode CmarkNode::firstChild() const { return CmarkNode(m_node ? cmark_node_first_child(m_node) : nullptr); }
CmarkNode CmarkNode::lastChild() const { return CmarkNode(m_node ? cmark_node_last_child(m_node) : nullptr); }
CmarkNode CmarkNode::next() const { return CmarkNode(m_node ? cmark_node_next(m_node) : nullptr); }
CmarkNode CmarkNode::previous() const { return CmarkNode(m_node ? cmark_node_previous(m_node) : nullptr); }

std::vector<CmarkNode> CmarkNode::childList() const
{
    std::vector<CmarkNode> list;
    for (CmarkNode child : children())
        list.push_back(child);
    return list;
}

int CmarkNode::childCount() const
{
    int count = 0;
    for (CmarkNode child = firstChild(); child; child = child.next())
        ++count;
    return count;
}

std::string_view CmarkNode::literalUtf8() const
{
    const char* text = m_node ? cmark_node_get_literal(m_node) : nullptr;
    return text ? std::string_view(text) : std::string_view();
}

QString CmarkNode::literal() const
{
    const std::string_view text = literalUtf8();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

int CmarkNode::headingLevel() const
{
    return kind() == CmarkNodeKind::Heading ? cmark_node_get_heading_level(m_node) : 0;
}

bool CmarkNode::isOrderedList() const
{
    if (!m_node)
        return false;
    cmark_node* list = kind() == CmarkNodeKind::Item ? cmark_node_parent(m_node) : m_node;
    return list && cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
}

int CmarkNode::listStart() const
{
    return kind() == CmarkNodeKind::List ? cmark_node_get_list_start(m_node) : 0;
}

bool CmarkNode::isTightList() const
{
    return kind() == CmarkNodeKind::List && cmark_node_get_list_tight(m_node);
}

char CmarkNode::listDelimiter() const
{
    if (kind() != CmarkNodeKind::List || cmark_node_get_list_type(m_node) != CMARK_ORDERED_LIST)
        return 0;
    return cmark_node_get_list_delim(m_node) == CMARK_PAREN_DELIM ? ')' : '.';
}

QString CmarkNode::fenceInfo() const
{
    return kind() == CmarkNodeKind::CodeBlock ? fromUtf8(cmark_node_get_fence_info(m_node)) : QString();
}

bool CmarkNode::isFencedCode() const
{
    if (kind() != CmarkNodeKind::CodeBlock)
        return false;
    int length = 0, offset = 0;
    char character = 0;
    return cmark_node_get_fenced(m_node, &length, &offset, &character) != 0;
}

QString CmarkNode::url() const
{
    const CmarkNodeKind k = kind();
    return (k == CmarkNodeKind::Link || k == CmarkNodeKind::Image) ? fromUtf8(cmark_node_get_url(m_node)) : QString();
}

QString CmarkNode::title() const
{
    const CmarkNodeKind k = kind();
    return (k == CmarkNodeKind::Link || k == CmarkNodeKind::Image) ? fromUtf8(cmark_node_get_title(m_node)) : QString();
}

bool CmarkNode::isTaskItem() const
{
    return kind() == CmarkNodeKind::Item && std::strcmp(cmark_node_get_type_string(m_node), "tasklist") == 0;
}

bool CmarkNode::isTaskChecked() const
{
    return isTaskItem() && cmark_gfm_extensions_get_tasklist_item_checked(m_node);
}

bool CmarkNode::isTableHeaderRow() const
{
    return kind() == CmarkNodeKind::TableRow && cmark_gfm_extensions_get_table_row_is_header(m_node);
}

int CmarkNode::tableColumnCount() const
{
    return kind() == CmarkNodeKind::Table ? int(cmark_gfm_extensions_get_table_columns(m_node)) : 0;
}

std::vector<CmarkTableAlignment> CmarkNode::tableAlignments() const
{
    std::vector<CmarkTableAlignment> result;
    if (kind() != CmarkNodeKind::Table)
        return result;
    const int columns = tableColumnCount();
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(m_node);
    for (int i = 0; i < columns; ++i) {
        const uint8_t a = alignments ? alignments[i] : 0;
        result.push_back(a == 'l' ? CmarkTableAlignment::Left
                         : a == 'c' ? CmarkTableAlignment::Center
                         : a == 'r' ? CmarkTableAlignment::Right
                                    : CmarkTableAlignment::None);
    }
    return result;
}

int CmarkNode::startLine() const { return m_node ? cmark_node_get_start_line(m_node) : 0; }
int CmarkNode::endLine() const { return m_node ? cmark_node_get_end_line(m_node) : 0; }
int CmarkNode::startColumn() const { return m_node ? cmark_node_get_start_column(m_node) : 0; }

// --- CmarkTable --------------------------------------------------------------------------

CmarkTable::CmarkTable(CmarkNode table)
{
    if (table.kind() != CmarkNodeKind::Table)
        return;
    for (CmarkNode row : table.children()) {
        if (row.kind() != CmarkNodeKind::TableRow)
            continue;
        if (row.isTableHeaderRow() && !headerRow)
            headerRow = row;
        else
            bodyRows.push_back(row);
    }
    headerCells = cellsOf(headerRow);
}

std::vector<CmarkNode> CmarkTable::cellsOf(CmarkNode row)
{
    std::vector<CmarkNode> cells;
    for (CmarkNode cell : row.children())
        if (cell.kind() == CmarkNodeKind::TableCell)
            cells.push_back(cell);
    return cells;
}

// --- CmarkDocument -----------------------------------------------------------------------

void CmarkDocument::Deleter::operator()(cmark_node* node) const
{
    cmark_node_free(node);
}

CmarkDocument CmarkDocument::parse(const QString& markdown, CmarkParseOptions options)
{
    const QByteArray utf8 = markdown.toUtf8();
    return parseUtf8(std::string_view(utf8.constData(), size_t(utf8.size())), options);
}

CmarkDocument CmarkDocument::parseUtf8(std::string_view markdown, CmarkParseOptions options)
{
    const Extensions& ext = extensions();
    int flags = CMARK_OPT_SMART;
    if (options.sourcePositions)
        flags |= CMARK_OPT_SOURCEPOS;
    cmark_parser* parser = cmark_parser_new(flags);
    for (cmark_syntax_extension* extension : {ext.table, ext.strikethrough, ext.tasklist})
        if (extension)
            cmark_parser_attach_syntax_extension(parser, extension);
    cmark_parser_feed(parser, markdown.data(), markdown.size());
    CmarkDocument document;
    document.m_root.reset(cmark_parser_finish(parser));
    cmark_parser_free(parser);
    return document;
}

QString cmarkRenderCommonMark(CmarkNode node)
{
    if (!node)
        return {};
    char* text = cmark_render_commonmark(node.raw(), CMARK_OPT_DEFAULT, 0);
    QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}

// --- PlainTextVisitor --------------------------------------------------------------------

QString PlainTextVisitor::plainText(CmarkNode node)
{
    PlainTextVisitor visitor;
    return visitor.visit(node);
}

QString PlainTextVisitor::visitTooDeep(CmarkNode node)
{
    // Same text as the recursive walk, gathered without recursion.
    QString text;
    cmark_iter* iter = cmark_iter_new(node.raw());
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        CmarkNode current(cmark_iter_get_node(iter));
        switch (current.kind()) {
        case CmarkNodeKind::Text:
        case CmarkNodeKind::Code: text += current.literal(); break;
        case CmarkNodeKind::SoftBreak: text += QLatin1Char(' '); break;
        case CmarkNodeKind::LineBreak: text += QLatin1Char('\n'); break;
        default: break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

} // namespace velmor
