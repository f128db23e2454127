#pragma once
// A thin C++ layer over cmark-gfm, shared by every Markdown renderer in this folder.
//
//   CmarkDocument   owns one parsed tree (RAII; move-only). `CmarkDocument::parse` always
//                   attaches the GFM table, strikethrough and task-list extensions and turns
//                   smart punctuation on; the autolink extension is deliberately left out
//                   (bare addresses are linked by our own linkifier).
//   CmarkNode       a non-owning handle to one node of a live document: kind, navigation,
//                   child ranges and typed accessors (heading level, list start, fence info,
//                   link URL, table cells, task state, source lines).
//   CmarkVisitor<R> one virtual operation per node kind; every operation that is not
//                   overridden renders the node's children in order and joins their results.
//                   Recursion is capped (kMaxDepth): a tree nested deeper than that (hostile
//                   input such as 50,000 ">" characters) reaches visitTooDeep instead of
//                   overflowing the stack.
//   CmarkTable      the header row, header cells and body rows of a table node (cmark-gfm has
//                   no separate table-head node: the header is the row flagged as header).
//
// Node handles are only valid while their document lives. cmark-gfm is not thread-hostile:
// separate documents may be parsed and walked on separate threads at the same time.
#include <QString>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

struct cmark_node;

namespace velmor {

enum class CmarkNodeKind {
    Document,
    BlockQuote,
    List,
    Item,
    CodeBlock,
    HtmlBlock,
    CustomBlock,
    Paragraph,
    Heading,
    ThematicBreak,
    FootnoteDefinition,
    Table,
    TableRow,
    TableCell,
    Text,
    SoftBreak,
    LineBreak,
    Code,
    HtmlInline,
    CustomInline,
    Emph,
    Strong,
    Link,
    Image,
    Strikethrough,
    FootnoteReference,
    Other,
};

enum class CmarkTableAlignment { None, Left, Center, Right };

class CmarkNode {
public:
    CmarkNode() = default;
    explicit CmarkNode(cmark_node* node) : m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const CmarkNode& other) const { return m_node == other.m_node; }
    cmark_node* raw() const { return m_node; }

    CmarkNodeKind kind() const;
    bool isBlock() const;
    /// cmark's own name of the node type ("paragraph", "table_cell", "tasklist", ...).
    const char* typeName() const;

    CmarkNode parent() const;
    CmarkNode firstChild() const;
    CmarkNode lastChild() const;
    CmarkNode next() const;
    CmarkNode previous() const;

    class ChildRange;
    ChildRange children() const;
    std::vector<CmarkNode> childList() const;
    int childCount() const;

    /// Text of text, code, code-block, HTML and inline-HTML nodes (UTF-8 bytes / QString).
    std::string_view literalUtf8() const;
    QString literal() const;

    int headingLevel() const;         // 1...6, 0 when not a heading
    bool isOrderedList() const;       // list node (or item's parent) is ordered
    int listStart() const;            // start number of an ordered list
    bool isTightList() const;
    char listDelimiter() const;       // '.' or ')' for ordered lists, 0 otherwise
    QString fenceInfo() const;        // code block info string, untrimmed
    bool isFencedCode() const;
    QString url() const;              // link / image destination
    QString title() const;            // link / image title

    bool isTaskItem() const;          // list item written with "[ ]" or "[x]"
    bool isTaskChecked() const;

    bool isTableHeaderRow() const;
    int tableColumnCount() const;
    std::vector<CmarkTableAlignment> tableAlignments() const;

    /// 1-based source lines (documents parsed with sourcePositions only; 0 otherwise).
    int startLine() const;
    int endLine() const;
    int startColumn() const;

private:
    cmark_node* m_node = nullptr;
};

class CmarkNode::ChildRange {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CmarkNode;
        using difference_type = std::ptrdiff_t;
        using pointer = const CmarkNode*;
        using reference = CmarkNode;
        Iterator() = default;
        explicit Iterator(CmarkNode node) : m_node(node) {}
        CmarkNode operator*() const { return m_node; }
        Iterator& operator++() { m_node = m_node.next(); return *this; }
        Iterator operator++(int) { auto copy = *this; ++*this; return copy; }
        bool operator==(const Iterator& other) const { return m_node == other.m_node; }
    private:
        CmarkNode m_node;
    };
    explicit ChildRange(CmarkNode first) : m_first(first) {}
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(); }
private:
    CmarkNode m_first;
};

inline CmarkNode::ChildRange CmarkNode::children() const { return ChildRange(firstChild()); }

/// The parts of a table node.
struct CmarkTable {
    explicit CmarkTable(CmarkNode table);
    CmarkNode headerRow;               // absent when the table has no header row
    std::vector<CmarkNode> headerCells;
    std::vector<CmarkNode> bodyRows;   // every row that is not the header, in order
    static std::vector<CmarkNode> cellsOf(CmarkNode row);
};

struct CmarkParseOptions {
    /// Record source lines on block nodes (needed by the incremental splitter).
    bool sourcePositions = false;
};

class CmarkDocument {
public:
    CmarkDocument() = default;
    CmarkDocument(CmarkDocument&&) noexcept = default;
    CmarkDocument& operator=(CmarkDocument&&) noexcept = default;
    CmarkDocument(const CmarkDocument&) = delete;
    CmarkDocument& operator=(const CmarkDocument&) = delete;

    /// Parses with the table, strikethrough and task-list extensions and smart punctuation.
    static CmarkDocument parse(const QString& markdown, CmarkParseOptions options = {});
    static CmarkDocument parseUtf8(std::string_view markdown, CmarkParseOptions options = {});

    CmarkNode root() const { return CmarkNode(m_root.get()); }
    explicit operator bool() const { return m_root != nullptr; }

private:
    struct Deleter { void operator()(cmark_node* node) const; };
    std::unique_ptr<cmark_node, Deleter> m_root;
};

/// cmark-gfm's own CommonMark rendering of one node and its subtree (no wrapping).
QString cmarkRenderCommonMark(CmarkNode node);

/// One operation per node kind; unhandled kinds join their children's results.
/// `Result` must be default-constructible; `append` joins a child's result onto the
/// running result (`+=`, or else `append`; override it when neither is the right join).
/// With `Result` = void the visitor returns nothing and renders into state of its own
/// (an accumulating visitor, which avoids building and joining a value per node).
template <typename Result>
class CmarkVisitor {
public:
    static constexpr int kMaxDepth = 200;

    virtual ~CmarkVisitor() = default;

    Result visit(CmarkNode node)
    {
        if (!node)
            return Result();
        if (m_depth >= kMaxDepth)
            return visitTooDeep(node);
        ++m_depth;
        struct Leave { int& depth; ~Leave() { --depth; } } leave{m_depth};
        switch (node.kind()) {
        case CmarkNodeKind::Document: return visitDocument(node);
        case CmarkNodeKind::BlockQuote: return visitBlockQuote(node);
        case CmarkNodeKind::List: return visitList(node);
        case CmarkNodeKind::Item: return visitItem(node);
        case CmarkNodeKind::CodeBlock: return visitCodeBlock(node);
        case CmarkNodeKind::HtmlBlock: return visitHtmlBlock(node);
        case CmarkNodeKind::Paragraph: return visitParagraph(node);
        case CmarkNodeKind::Heading: return visitHeading(node);
        case CmarkNodeKind::ThematicBreak: return visitThematicBreak(node);
        case CmarkNodeKind::Table: return visitTable(node);
        case CmarkNodeKind::TableRow: return visitTableRow(node);
        case CmarkNodeKind::TableCell: return visitTableCell(node);
        case CmarkNodeKind::Text: return visitText(node);
        case CmarkNodeKind::SoftBreak: return visitSoftBreak(node);
        case CmarkNodeKind::LineBreak: return visitLineBreak(node);
        case CmarkNodeKind::Code: return visitCode(node);
        case CmarkNodeKind::HtmlInline: return visitHtmlInline(node);
        case CmarkNodeKind::Emph: return visitEmph(node);
        case CmarkNodeKind::Strong: return visitStrong(node);
        case CmarkNodeKind::Link: return visitLink(node);
        case CmarkNodeKind::Image: return visitImage(node);
        case CmarkNodeKind::Strikethrough: return visitStrikethrough(node);
        default: return visitOther(node);
        }
    }

    /// The children's results joined in order.
    Result visitChildren(CmarkNode node)
    {
        if constexpr (std::is_void_v<Result>) {
            for (CmarkNode child : node.children())
                visit(child);
        } else {
            Result result{};
            for (CmarkNode child : node.children())
                append(result, visit(child));
            return result;
        }
    }

protected:
    using Piece = std::conditional_t<std::is_void_v<Result>, int, Result>;
    virtual void append(Piece& into, Piece&& piece)
    {
        if constexpr (requires { into += piece; })
            into += piece;
        else
            into.append(piece);
    }
    virtual Result visitTooDeep(CmarkNode) { return Result(); }

    virtual Result visitDocument(CmarkNode n) { return visitChildren(n); }
    virtual Result visitBlockQuote(CmarkNode n) { return visitChildren(n); }
    virtual Result visitList(CmarkNode n) { return visitChildren(n); }
    virtual Result visitItem(CmarkNode n) { return visitChildren(n); }
    virtual Result visitCodeBlock(CmarkNode n) { return visitChildren(n); }
    virtual Result visitHtmlBlock(CmarkNode n) { return visitChildren(n); }
    virtual Result visitParagraph(CmarkNode n) { return visitChildren(n); }
    virtual Result visitHeading(CmarkNode n) { return visitChildren(n); }
    virtual Result visitThematicBreak(CmarkNode n) { return visitChildren(n); }
    virtual Result visitTable(CmarkNode n) { return visitChildren(n); }
    virtual Result visitTableRow(CmarkNode n) { return visitChildren(n); }
    virtual Result visitTableCell(CmarkNode n) { return visitChildren(n); }
    virtual Result visitText(CmarkNode n) { return visitChildren(n); }
    virtual Result visitSoftBreak(CmarkNode n) { return visitChildren(n); }
    virtual Result visitLineBreak(CmarkNode n) { return visitChildren(n); }
    virtual Result visitCode(CmarkNode n) { return visitChildren(n); }
    virtual Result visitHtmlInline(CmarkNode n) { return visitChildren(n); }
    virtual Result visitEmph(CmarkNode n) { return visitChildren(n); }
    virtual Result visitStrong(CmarkNode n) { return visitChildren(n); }
    virtual Result visitLink(CmarkNode n) { return visitChildren(n); }
    virtual Result visitImage(CmarkNode n) { return visitChildren(n); }
    virtual Result visitStrikethrough(CmarkNode n) { return visitChildren(n); }
    virtual Result visitOther(CmarkNode n) { return visitChildren(n); }

private:
    int m_depth = 0;
};

/// The plain text of a node: text and code literals, " " for a soft break, "\n" for a hard
/// break, everything else the concatenation of its children (no separators between blocks).
class PlainTextVisitor : public CmarkVisitor<QString> {
public:
    static QString plainText(CmarkNode node);

protected:
    QString visitText(CmarkNode n) override { return n.literal(); }
    QString visitCode(CmarkNode n) override { return n.literal(); }
    QString visitSoftBreak(CmarkNode) override { return QStringLiteral(" "); }
    QString visitLineBreak(CmarkNode) override { return QStringLiteral("\n"); }
    QString visitTooDeep(CmarkNode n) override;
};

} // namespace velmor
