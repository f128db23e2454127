// The message-view split: chunk kinds and order, inline text, lists, prose runs, code and
// table chunks.
#include "MarkdownTestSupport.h"

#include "rendering/markdown/InlineNSAttributedStringVisitor.h"
#include "rendering/markdown/MarkdownPrinter.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmor;
using namespace velmor::markdowntest;
using S = MarkdownSplitterMacNS;

namespace {

struct Fixture {
    FakeFormulaRendering formulas;
    MarkdownRenderContext context{testStyle(), &formulas};

    std::vector<MarkdownChunkMacNS> split(const QString& text, std::optional<qreal> width = 300)
    {
        return S::split(text, width, true, context);
    }
    QString kinds(const QString& text)
    {
        QStringList names;
        for (const auto& chunk : split(text))
            names << QStringList{"inline", "standalone", "code", "table"}[int(chunk.kind())];
        return names.join(QLatin1Char(' '));
    }
    QString inlineOf(const QString& text)
    {
        const auto chunks = split(text);
        return chunks.size() == 1 && chunks[0].kind() == MarkdownChunkMacNS::Kind::inline_
            ? describe(chunks[0].inlineText(), context.style)
            : describe(chunks, context.style);
    }
};

} // namespace

TEST(MarkdownSplitterMacNS, ChunkKindsFollowTheSource)
{
    Fixture f;
    struct Case { const char* text; const char* kinds; };
    const Case cases[] = {
        {"", ""},
        {" \n\n\t ", ""},
        {"$$x^2$$", "inline"},
        {"Para one\n\n$$x$$\n\nPara two", "inline inline inline"},
        {"# H\n\nPara\n\n- a\n- b\n\n---", "inline"},
        {"![alt](https://a.io/i.png)", "standalone"},
        {"Look ![alt](https://a.io/i.png) here", "inline"},
        {"p\n\n> quote $x$\n\np", "inline standalone inline"},
        {"p\n\n```json\n{}\n```\n\np", "inline code inline"},
        {"| a | b |\n|---|---|\n| 1 | 2 |", "table"},
        {"<div>\nhi\n</div>", "standalone"},
        {"\n\n—\n\n", "inline"},
        {"- a\n\n  ```\n  code\n  ```\n\n  > quote", "inline"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.kinds(QString::fromUtf8(c.text)), QString::fromUtf8(c.kinds)) << c.text;

    const auto chunks = f.split(QStringLiteral("p\n\n> quote $x^2$\n\n<div>\nhi\n</div>"));
    EXPECT_EQ(chunks[1].standaloneMarkdown(), QStringLiteral("> quote $x^2$"));
    EXPECT_EQ(chunks[2].standaloneMarkdown(), QStringLiteral("<div>\nhi\n</div>"));
    EXPECT_EQ(f.split(QStringLiteral("![a *b*](u.png \"T\")"))[0].standaloneMarkdown(), QStringLiteral("![a *b*](u.png \"T\")"));
}

TEST(MarkdownSplitterMacNS, ChunkWidthFallsBackToThreeHundred)
{
    const std::pair<std::optional<qreal>, qreal> cases[] = {
        {std::nullopt, 300}, {0, 300}, {-5, 300}, {std::nan(""), 300}, {INFINITY, 300}, {10, 24}, {500, 499},
    };
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(S::chunkWidth(width), expected);
    Fixture f;
    const auto rule = f.split(QStringLiteral("---"), 300.5);
    EXPECT_EQ(rule[0].inlineText().runs()[0].attributes->attachment->bounds, QRectF(0, 0, 300, 10));
    // The display-formula renderer gets the width as the caller passed it.
    f.split(QStringLiteral("$$y$$"), std::nullopt);
    f.split(QStringLiteral("$$y$$"), 10);
    EXPECT_TRUE(f.formulas.requests.contains(QStringLiteral("block|y|15|-1")));
    EXPECT_TRUE(f.formulas.requests.contains(QStringLiteral("block|y|15|10")));
}

TEST(MarkdownSplitterMacNS, InlineTextCarriesFontsLinksAndFormulas)
{
    Fixture f;
    struct Case { const char* text; const char* described; };
    const Case cases[] = {
        {"*a **b** c*", "¶ls6 ps20| {i}a {/}{b i}b{/}{i} c{/}"},
        {"[*x*](https://a.io)", "¶ls6 ps20| {i linkcolor link=https://a.io}x{/}"},
        {"go https://a.io/x. now", "¶ls6 ps20| go {linkcolor link=https://a.io/x}https://a.io/x{/}. now"},
        {"[https://b.io](https://a.io)", "¶ls6 ps20| {linkcolor link=https://a.io}https://b.io{/}"},
        {"[no destination]()", "¶ls6 ps20| no destination"},
        {"a $x$ b $y$ c", "¶ls6 ps20| a {img=22x12@-3}[obj]{/} b {img=22x12@-3}[obj]{/} c"},
        {"$x$ b $y$", "¶ls6 ps20| {img=22x12@-3}[obj]{/} b {img=22x12@-3}[obj]{/}"},
        {"**$x$ bold**", "¶ls6 ps20| {b img=22x12@-3}[obj]{/}{b} bold{/}"},
        {"bad $\\bad$ one", "¶ls6 ps20| bad $\\bad$ one"},
        {"![T *alt*](u.png \"Title\")x", "¶ls6 ps20| Titlex"},
        {"![*alt*](u.png)x", "¶ls6 ps20| altx"},
        {"![](u.png)x", "¶ls6 ps20| ![](u.png)x"},
        {"![$a$](u.png)x", "¶ls6 ps20| $a$x"},
        {"a  \nb\nc", "¶ls6 ps20| a\n¶ls6 ps20| b c"},
        {"~~gone~~ <b>x</b>", "¶ls6 ps20| gone x"},
        {"`a $x$\nb`", "¶ls6 ps20| {mono}a $x$ b{/}"},
        {"[l](http://a.io/$x$)", "¶ls6 ps20| {linkcolor link=http://a.io/$x$}l{/}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.inlineOf(QString::fromUtf8(c.text)).toStdString(), c.described) << c.text;
}

TEST(MarkdownSplitterMacNS, HeadingsTakeTheirFontOverEverythingInside)
{
    Fixture f;
    EXPECT_EQ(f.inlineOf(QStringLiteral("# A `c` [l](https://a.io)\n## B\n#### C")),
              QStringLiteral("¶ls6 ps20| {b px23}A c {/}{b px23 link=https://a.io}l{/}\n"
                             "¶ls6 ps20| {b px21}B{/}\n"
                             "¶ls6 ps20| {b px20}C{/}"));
}

TEST(MarkdownSplitterMacNS, ProseRunsSeparateBlocksWithOneLineFeed)
{
    Fixture f;
    struct Case { const char* text; const char* described; };
    const Case cases[] = {
        {"One", "¶ls6 ps20| One"},
        {"One\n\nTwo", "¶ls6 ps20| One\n¶ls6 ps20| Two"},
        {"One\n\n- a", "¶ls6 ps20| One\n¶ls6 ps0| •  a"},
        {"- a\n\nOne", "¶ls6 ps20| •  a\n¶ls6 ps20| One"},
        {"- a\n  - b", "¶ls6 ps16| •  a\n¶ls6 ps0 in16/16| ◦  b"},
        {"One\n\n***", "¶ls6 ps20| One\n¶ls6 ps0 clip| {nofont nocolor img=299x10@0}[obj]{/}"},
        {"**a** and **b**", "¶ls6 ps20| {b}a{/} and {b}b{/}"},
        {"**标签：**内容", "¶ls6 ps20| {b}标签：{/}内容"},
        {"**[x](https://a.io)：**y", "¶ls6 ps20| **{linkcolor link=https://a.io}x{/}：**y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.inlineOf(QString::fromUtf8(c.text)).toStdString(), c.described) << c.text;
    }
    // Without the repair the parser's leftovers stay.
    const auto raw = S::split(QStringLiteral("**标签：**内容"), 300, false, f.context);
    EXPECT_EQ(raw[0].inlineText().string(), QStringLiteral("**标签：**内容"));
}

TEST(MarkdownSplitterMacNS, ListsNumberIndentAndSpaceTheirItems)
{
    Fixture f;
    auto lines = [&](const char* text) {
        std::vector<std::string> out;
        for (const QString& line : f.inlineOf(QString::fromUtf8(text)).split(QLatin1Char('\n')))
            out.push_back(line.toStdString());
        return out;
    };
    EXPECT_EQ(lines("3. a\n4. b\n5. c"), (std::vector<std::string>{"¶ls6 ps16| 3.  a", "¶ls6 ps16| 4.  b", "¶ls6 ps0| 5.  c"}));
    EXPECT_EQ(lines("- x\n\n  3. a\n  4. b\n\n     3. i\n     4. j").at(2), std::string("¶ls6 ps16 in16/16| d.  b"));
    EXPECT_EQ(lines("- x\n\n  3. a\n  4. b\n\n     3. i\n     4. j").at(4), std::string("¶ls6 ps0 in32/32| iv.  j"));
    EXPECT_EQ(lines("0. zero\n\n   0. zero\n\n      0. zero"),
              (std::vector<std::string>{"¶ls6 ps16| 0.  zero", "¶ls6 ps16 in16/16| 0.  zero", "¶ls6 ps0 in32/32| 0.  zero"}));
    // A list that does not start at 1 cannot interrupt a paragraph: no blank line, no list.
    EXPECT_EQ(lines("- x\n  3. a"), (std::vector<std::string>{"¶ls6 ps0| •  x 3. a"}));
    // Titled items: title on the marker line, the rest below, one level further in.
    EXPECT_EQ(lines("- Speed: fast\n- x"), (std::vector<std::string>{"¶ls6 ps0| •  Speed:", "¶ls6 ps16 in16/16| fast", "¶ls6 ps0| •  x"}));
    EXPECT_EQ(lines("- 10:30 meeting"), (std::vector<std::string>{"¶ls6 ps0| •  10:", "¶ls6 ps0 in16/16| 30 meeting"}));
    EXPECT_EQ(lines("- Speed：fast"), (std::vector<std::string>{"¶ls6 ps0| •  Speed：", "¶ls6 ps0 in16/16| fast"}));
    EXPECT_EQ(lines("- : colon first"), (std::vector<std::string>{"¶ls6 ps0| •  :", "¶ls6 ps0 in16/16| colon first"}));
    EXPECT_EQ(lines("- ends with:"), (std::vector<std::string>{"¶ls6 ps0| •  ends with:"}));
    EXPECT_EQ(lines("- a:  \n  b"), (std::vector<std::string>{"¶ls6 ps0| •  a:", "¶ls6 ps0 in16/16| b"}));
    // Paragraphs of an item come before its nested list.
    EXPECT_EQ(lines("- p1\n  - n\n\n  p2"), (std::vector<std::string>{"¶ls6 ps16| •  p1", "¶ls6 ps16 in16/16| p2", "¶ls6 ps0 in16/16| ◦  n"}));
}

TEST(MarkdownSplitterMacNS, CodeChunksComeFromTheBlockItself)
{
    Fixture f;
    struct Case { const char* text; std::optional<QString> language; const char* content; };
    const Case cases[] = {
        {"```sql\nselect 1\n```", QStringLiteral("sql"), "select 1"},
        {"```   \nx\n```", std::nullopt, "x"},
        {"```\nouter\n```\n", std::nullopt, "outer"},
        {"````md\n```\ninner\n```\n````", QStringLiteral("md"), "```\ninner\n```"},
        {"```python\nunclosed\nstill code", QStringLiteral("python"), "unclosed\nstill code"},
        {"    indented\n    code", std::nullopt, "indented\ncode"},
        {"~~~ js title\na\n\n~~~", QStringLiteral("js title"), "a\n"},
        {"```\n$x$\n    ```\n$y$\n```", std::nullopt, "$x$\n    ```\n$y$"},
    };
    for (const Case& c : cases) {
        const auto chunks = f.split(QString::fromUtf8(c.text));
        ASSERT_EQ(chunks.size(), 1u) << c.text;
        ASSERT_EQ(chunks[0].kind(), MarkdownChunkMacNS::Kind::code) << c.text;
        EXPECT_EQ(chunks[0].code().language, c.language) << c.text;
        EXPECT_EQ(chunks[0].code().content, QString::fromUtf8(c.content)) << c.text;
    }
}

TEST(MarkdownSplitterMacNS, TablesBecomeTypedDatasets)
{
    Fixture f;
    auto table = [&](const char* text) {
        const auto chunks = f.split(QString::fromUtf8(text));
        EXPECT_EQ(chunks.size(), 1u);
        return chunks.at(0).table();
    };
    const DynamicDataset sales = table("| Month | Sales |\n|---|---|\n| Jan | 10 |\n| Feb | 12.5 |");
    EXPECT_EQ(sales.xField, QStringLiteral("Month"));
    ASSERT_EQ(sales.rows.size(), 2u);
    EXPECT_EQ(sales.rows[0].at("Month"), JSONValue::fromString("Jan"));
    EXPECT_EQ(sales.rows[0].at("Sales"), JSONValue::fromInt(10));
    EXPECT_EQ(sales.rows[1].at("Sales"), JSONValue::fromDouble(12.5));
    EXPECT_TRUE(sales.rowValuesAreNumeric);
    EXPECT_EQ(sales.rawContent, QStringLiteral("| Month | Sales |\n|---|---|\n| Jan | 10 |\n| Feb | 12.5 |"));

    EXPECT_FALSE(table("| a | b |\n|---|---|\n| x | |").rowValuesAreNumeric);
    const DynamicDataset unnamed = table("| a | |\n|---|---|\n| 1 | 2 | 3 |");
    EXPECT_EQ(unnamed.rows[0].at("col1"), JSONValue::fromInt(2));
    const DynamicDataset formulas = table("| $x$ | b |\n|---|---|\n| $x^2$ | 1 |");
    EXPECT_EQ(formulas.xField, QStringLiteral("$x$"));
    EXPECT_EQ(formulas.rows[0].at("$x$"), JSONValue::fromString("$x^2$"));
    EXPECT_EQ(formulas.rawContent, QStringLiteral("| $x$ | b |\n|---|---|\n| $x^2$ | 1 |"));
    const DynamicDataset headerOnly = table("| a |\n|---|");
    EXPECT_TRUE(headerOnly.rows.empty());
    EXPECT_TRUE(headerOnly.rowValuesAreNumeric);
}

TEST(MarkdownSplitterMacNS, CellValuesAreTyped)
{
    const std::pair<const char*, JSONValue> cases[] = {
        {"TRUE", JSONValue::fromBool(true)}, {"false", JSONValue::fromBool(false)}, {"yes", JSONValue::fromString("yes")},
        {"+5", JSONValue::fromInt(5)}, {"-5", JSONValue::fromInt(-5)}, {"1e3", JSONValue::fromDouble(1000)},
        {"0x10", JSONValue::fromDouble(16)}, {"  7 ", JSONValue::fromInt(7)}, {"", JSONValue::null()},
        {"9223372036854775808", JSONValue::fromDouble(9223372036854775808.0)}, {"1,5", JSONValue::fromString("1,5")},
        {"١٢", JSONValue::fromString("١٢")}, {"inf", JSONValue::fromDouble(INFINITY)},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(S::parseCellValue(QString::fromUtf8(text)), value) << text;
}

TEST(MarkdownSplitterMacNS, InlineTextConvertsToATextDocument)
{
    Fixture f;
    const auto chunks = f.split(QStringLiteral("# Title\n\nSee [a](https://a.io) and $x$."));
    QTextDocument document;
    chunks[0].inlineText().toTextDocument(document);
    ASSERT_EQ(document.blockCount(), 2);
    EXPECT_EQ(document.firstBlock().text(), QStringLiteral("Title"));
    EXPECT_EQ(document.firstBlock().blockFormat().bottomMargin(), 20);
    const QString html = document.toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://a.io\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("velmor-attachment:1"))) << html.toStdString();
}

TEST(MarkdownSplitterMacNS, TableChunksReadEachCellOnceWithTheSameResult)
{
    const char* tables[] = {
        "| Month | Sales |\n|---|--:|\n| Jan | 10 |\n| Feb | 12.5 |",
        "| a | |\n|:-:|---|\n| 1 | 2 | 3 |\n| x |",
        "| $x$ | `c\\|d` |\n|---|---|\n| **b** $y$ | [l](u) |\n|  padded  | a\\|b |",
        "| *e* & f | g! |\n|---|---|\n| h_i | <j> |",
    };
    for (const char* text : tables) {
        const ProtectedMarkdown prepared = S::protectInlineFormulas(QString::fromUtf8(text));
        const CmarkDocument document = CmarkDocument::parse(prepared.text);
        const CmarkNode table = document.root().firstChild();
        ASSERT_EQ(table.kind(), CmarkNodeKind::Table) << text;
        EXPECT_EQ(markdown_detail::makeTableChunkDataset(table, prepared.formulas),
                  S::makeTableDataset(table, MarkdownPrinter::printTable(table), prepared.formulas))
            << text;
    }
}
