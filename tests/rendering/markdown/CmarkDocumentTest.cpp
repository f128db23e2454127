#include "rendering/markdown/CmarkDocument.h"
#include "rendering/markdown/MarkdownPrinter.h"

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace velmor;

namespace {

QString html(CmarkNode node)
{
    char* text = cmark_render_html(node.raw(), CMARK_OPT_DEFAULT, nullptr);
    QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}

// The HTML of a document's first block, through the table extension's HTML renderer.
QString firstBlockHtml(const QString& markdown)
{
    CmarkDocument doc = CmarkDocument::parse(markdown);
    return html(doc.root().firstChild());
}

} // namespace

TEST(CmarkDocument, ParsesWithTheChosenExtensionsAndSmartPunctuation)
{
    CmarkDocument doc = CmarkDocument::parse(QStringLiteral(
        "| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 | 4 |\n\n"
        "- [ ] open\n- [x] done\n\n"
        "\"q\" -- x... ~~gone~~ www.example.com\n"));
    CmarkNode table = doc.root().firstChild();
    ASSERT_EQ(table.kind(), CmarkNodeKind::Table);
    CmarkTable parts(table);
    ASSERT_TRUE(parts.headerRow);
    EXPECT_EQ(parts.headerCells.size(), 2u);
    EXPECT_EQ(PlainTextVisitor::plainText(parts.headerCells[1]), QStringLiteral("b"));
    EXPECT_EQ(parts.bodyRows.size(), 2u);
    EXPECT_EQ(table.tableAlignments(), (std::vector{CmarkTableAlignment::None, CmarkTableAlignment::Center}));

    CmarkNode list = table.next();
    ASSERT_EQ(list.kind(), CmarkNodeKind::List);
    EXPECT_TRUE(list.firstChild().isTaskItem());
    EXPECT_FALSE(list.firstChild().isTaskChecked());
    EXPECT_TRUE(list.lastChild().isTaskChecked());
    EXPECT_EQ(list.firstChild().kind(), CmarkNodeKind::Item);

    CmarkNode paragraph = list.next();
    EXPECT_EQ(PlainTextVisitor::plainText(paragraph), QStringLiteral("\u201Cq\u201D \u2013 x\u2026 gone www.example.com"));
    bool sawStrike = false, sawLink = false;
    for (CmarkNode child : paragraph.children()) {
        sawStrike |= child.kind() == CmarkNodeKind::Strikethrough;
        sawLink |= child.kind() == CmarkNodeKind::Link;
    }
    EXPECT_TRUE(sawStrike);
    EXPECT_FALSE(sawLink) << "bare addresses are linked by our own code, not by the autolink extension";
}

TEST(CmarkDocument, SourcePositionsAreRecordedOnlyWhenAsked)
{
    const QString text = QStringLiteral("a\n\n# b\n");
    EXPECT_EQ(CmarkDocument::parse(text, {.sourcePositions = true}).root().lastChild().startLine(), 3);
    CmarkDocument plain = CmarkDocument::parse(text);
    EXPECT_EQ(plain.root().lastChild().kind(), CmarkNodeKind::Heading);
    EXPECT_EQ(plain.root().lastChild().headingLevel(), 2 - 1);
}

TEST(CmarkDocument, HostileNestingNeitherRecursesDeeplyNorLosesText)
{
    const QString quotes = QString(20000, QLatin1Char('>')) + QStringLiteral(" deep");
    CmarkDocument doc = CmarkDocument::parse(quotes);
    EXPECT_EQ(PlainTextVisitor::plainText(doc.root()), QStringLiteral("deep"));
    EXPECT_TRUE(MarkdownPrinter::print(doc.root()).endsWith(QStringLiteral("deep")));
}

TEST(MarkdownPrinter, TablesGetCompactDelimiterRows)
{
    CmarkDocument doc = CmarkDocument::parse(QStringLiteral("| a | b\\|c | d |\n| :-- | --: | :-: |\n| *x* | | `y` |\n"));
    const QString printed = MarkdownPrinter::print(doc.root().firstChild());
    EXPECT_EQ(printed, QStringLiteral("| a | b\\|c | d |\n|:--|--:|:-:|\n| *x* | | `y` |"));
}

TEST(MarkdownPrinter, FencesOutgrowTheCodeTheyHold)
{
    struct Case { const char* markdown; const char* printed; };
    const Case cases[] = {
        {"```sql\nselect 1\n```\n", "```sql\nselect 1\n```"},
        {"````md\n```\ninner\n```\n````\n", "````md\n```\ninner\n```\n````"},
        {"    indented\n", "```\nindented\n```"},
        {"~~~ a`b\nx\n~~~\n", "~~~a`b\nx\n~~~"},
        {"```\n```\n", "```\n```"},
    };
    for (const Case& c : cases) {
        CmarkDocument doc = CmarkDocument::parse(QString::fromUtf8(c.markdown));
        EXPECT_EQ(MarkdownPrinter::print(doc.root().firstChild()), QString::fromUtf8(c.printed)) << c.markdown;
    }
}

TEST(MarkdownPrinter, PrintedBlocksParseBackIntoTheSameBlock)
{
    const char* blocks[] = {
        "> quote with $x$ and a table\n>\n> | a | b |\n> |---|---|\n> | 1 | 2 |\n>\n> ```js\n> let a = \"```\";\n> ```\n",
        "- one\n- two\n  - nested\n\n    para\n- three\n",
        "1. a\n2. b\n\n\n3) c\n",
        "- [x] done\n- [ ] open\n",
        "> - a\n>\n>   b\n> 1. c\n",
        "<div>\n*html*\n</div>\n",
        "![alt *x*](http://e/x.png \"T\")\n",
        "# Heading with `code` and [link](http://a)\n",
        "> # h\n> ***\n> para\n",
        "* a\n\n  ```\n  code\n  ```\n* b\n",
        "> nested\n>> deeper\n",
    };
    for (const char* block : blocks) {
        const QString markdown = QString::fromUtf8(block);
        CmarkDocument doc = CmarkDocument::parse(markdown);
        CmarkDocument reparsed = CmarkDocument::parse(MarkdownPrinter::print(doc.root()));
        EXPECT_EQ(html(reparsed.root()), html(doc.root())) << block << "\nprinted:\n"
                                                           << MarkdownPrinter::print(doc.root()).toStdString();
    }
    EXPECT_FALSE(firstBlockHtml(QStringLiteral("x")).isEmpty());
}
