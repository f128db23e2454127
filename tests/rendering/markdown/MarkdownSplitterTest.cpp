#include "rendering/markdown/MarkdownPrinter.h"
#include "rendering/markdown/MarkdownSplitter.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

CmarkNode firstBlock(const CmarkDocument& document) { return document.root().firstChild(); }

QString kindName(MarkdownChunk::Kind kind)
{
    switch (kind) {
    case MarkdownChunk::Kind::inline_: return QStringLiteral("inline");
    case MarkdownChunk::Kind::standalone: return QStringLiteral("standalone");
    case MarkdownChunk::Kind::code: return QStringLiteral("code");
    case MarkdownChunk::Kind::table: return QStringLiteral("table");
    }
    return {};
}

QString kinds(const std::vector<MarkdownChunk>& chunks)
{
    QStringList names;
    for (const MarkdownChunk& chunk : chunks)
        names.append(kindName(chunk.kind()));
    return names.join(QLatin1Char(' '));
}

// A readable dump of a chunk list for golden files: kind, payload, and for styled text the
// attributes of each run.
QString describe(const std::vector<MarkdownChunk>& chunks)
{
    QString out;
    for (const MarkdownChunk& chunk : chunks) {
        out += QStringLiteral("=== %1\n").arg(kindName(chunk.kind()));
        switch (chunk.kind()) {
        case MarkdownChunk::Kind::inline_: {
            const StyledText& text = chunk.inlineText();
            // The hanging indent's width follows the installed font; its presence is what counts.
            static const QRegularExpression indent(QStringLiteral("\u00a0{2,}"));
            out += QString(text.string()).replace(indent, QStringLiteral("<indent>")) + QLatin1Char('\n');
            for (const StyledText::Run& run : text.runs()) {
                const StyledAttributes& a = run.attributes;
                if (a.isEmpty())
                    continue;
                QStringList parts;
                if (a.font)
                    parts.append(QStringLiteral("font=%1%2%3").arg(a.font->pixelSize())
                                     .arg(a.font->weight() >= QFont::DemiBold ? QStringLiteral(" bold") : QString(),
                                          a.font->italic() ? QStringLiteral(" italic") : QString()));
                if (a.link)
                    parts.append(QStringLiteral("link=") + a.link->toString());
                if (a.foreground)
                    parts.append(QStringLiteral("colour"));
                if (a.paragraphSpacing)
                    parts.append(QStringLiteral("spacing=%1").arg(*a.paragraphSpacing));
                out += QStringLiteral("  [%1] \"%2\" %3\n")
                           .arg(run.start)
                           .arg(text.string().mid(run.start, run.length).replace(QLatin1Char('\n'), QStringLiteral("\\n")),
                                parts.join(QLatin1Char(' ')));
            }
            break;
        }
        case MarkdownChunk::Kind::standalone: out += chunk.standaloneMarkdown() + QLatin1Char('\n'); break;
        case MarkdownChunk::Kind::code:
            out += QStringLiteral("language: %1\n").arg(chunk.code().language.value_or(QStringLiteral("(none)")));
            out += chunk.code().content + QLatin1Char('\n');
            break;
        case MarkdownChunk::Kind::table: {
            const DynamicDataset& d = chunk.table();
            out += QStringLiteral("xField: %1, numeric: %2\n").arg(d.xField, d.rowValuesAreNumeric ? "true" : "false");
            for (const auto& row : d.rows) {
                QStringList cells;
                for (const auto& [key, value] : row)
                    cells.append(key + QLatin1Char('=') + value.debugText());
                out += QStringLiteral("  row: ") + cells.join(QStringLiteral(", ")) + QLatin1Char('\n');
            }
            out += d.rawContent + QLatin1Char('\n');
            break;
        }
        }
    }
    return out;
}

QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(MarkdownSplitterTest, NormalizesLineEndsAndLoneDashLines)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a\r\nb\rc", "a\nb\nc"},
        {"a\n\n\u2014\u2014\u2014\n\nb", "a\n\n---\n\nb"},
        {"a\n\u2014\u2014\u2014\n\nb", "a\n\u2014\u2014\u2014\n\nb"},                    // under text
        {"- -", "---"},                                                            // first and last line
        {"```\n\n\u2014\n\n```", "```\n\n\u2014\n\n```"},                            // inside a fence
        {"~~~\n\n--\n\n~~~", "~~~\n\n--\n\n~~~"},
        {"```\n````\n\n\u2014\n\n", "```\n````\n\n\u2014\n\n"},                      // four backticks do not close
        {"```\n```\n\n\u2014\n", "```\n```\n\n---\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownSplitter::normalizeMarkdown(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(MarkdownSplitterTest, DashRuleLines)
{
    const struct {
        const char* line;
        bool rule;
    } cases[] = {{"", false}, {"   ", false}, {"-", true}, {"--", true}, {"- -", true}, {"---", false},
                 {"***", false}, {"-a", false}, {"\u2014 \u2014 \u2014", true}, {"\u2013\u2015", true},
                 {"\u2014-", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownSplitter::isDashRuleLine(QString::fromUtf8(c.line)), c.rule) << c.line;
}

TEST(MarkdownSplitterTest, PlainTextOfNodes)
{
    const struct {
        const char* markdown;
        const char* plain;
    } cases[] = {{"one\ntwo", "one two"},       {"[link *text*](https://x.org)", "link text"},
                 {"![alt text](a.png)", "alt text"}, {"```\ncode\n```", ""},
                 {"a  \nb", "a\nb"},             {"`x` y", "x y"}};
    for (const auto& c : cases) {
        const CmarkDocument doc = CmarkDocument::parse(QString::fromUtf8(c.markdown));
        EXPECT_EQ(MarkdownSplitter::plainText(firstBlock(doc)), QString::fromUtf8(c.plain)) << c.markdown;
    }
}

TEST(MarkdownSplitterTest, ReadsPrintedCodeFences)
{
    const struct {
        const char* text;
        std::optional<QString> language;
        const char* content;
    } cases[] = {
        {"", std::nullopt, ""},
        {"```json\na\n```", QStringLiteral("json"), "a"},
        {"```  json  \na\n```", QStringLiteral("json"), "a"},
        {"```\na\n```", std::nullopt, "a"},
        {"```py\na\nb", QStringLiteral("py"), "a\nb"},
        {"~~~\na\n```\n~~~", std::nullopt, "a\n```"},
        {"```\na\n```\nb\n```", std::nullopt, "a\n```\nb"},
        {"````json\na\n````", QStringLiteral("`json"), "a\n````"},
        {"no fence\nat all", std::nullopt, "no fence\nat all"},
        {"intro\n```c\nx\n```", QStringLiteral("c"), "x"},
    };
    for (const auto& c : cases) {
        const auto [language, content] = MarkdownSplitter::parseCodeFence(QString::fromUtf8(c.text));
        EXPECT_EQ(language, c.language) << c.text;
        EXPECT_EQ(content, QString::fromUtf8(c.content)) << c.text;
    }
}

TEST(MarkdownSplitterTest, CodeChunksComeFromTheNodeNotThePrintedFence)
{
    // Code holding a fence line and an info string holding a backtick survive whole.
    const struct {
        const char* markdown;
        std::optional<QString> language;
        const char* content;
    } cases[] = {
        {"````md\n```\ninner\n```\n````", QStringLiteral("md"), "```\ninner\n```"},
        {"~~~ a`b\nx\n~~~", QStringLiteral("a`b"), "x"},
        {"    indented\n    code", std::nullopt, "indented\ncode"},
        {"```\n```", std::nullopt, ""},
        {"```swift\nlet a = 1\n\n```", QStringLiteral("swift"), "let a = 1\n"},
    };
    for (const auto& c : cases) {
        const auto chunks = MarkdownSplitter::split(QString::fromUtf8(c.markdown), std::nullopt, true);
        ASSERT_EQ(chunks.size(), 1u) << c.markdown;
        ASSERT_EQ(chunks[0].kind(), MarkdownChunk::Kind::code);
        EXPECT_EQ(chunks[0].code().language, c.language) << c.markdown;
        EXPECT_EQ(chunks[0].code().content, QString::fromUtf8(c.content)) << c.markdown;
    }
}

TEST(MarkdownSplitterTest, CellValues)
{
    const struct {
        const char* text;
        JSONValue value;
    } cases[] = {
        {"10", JSONValue::fromInt(10)},         {" +5 ", JSONValue::fromInt(5)},
        {"-5", JSONValue::fromInt(-5)},         {"12.5", JSONValue::fromDouble(12.5)},
        {"1e3", JSONValue::fromDouble(1000)},   {"0x10", JSONValue::fromDouble(16)},
        {"9223372036854775808", JSONValue::fromDouble(9223372036854775808.0)},
        {"TRUE", JSONValue::fromBool(true)},    {"false", JSONValue::fromBool(false)},
        {"yes", JSONValue::fromString("yes")}, {"", JSONValue::null()},
        {"  ", JSONValue::null()},              {"12 apples", JSONValue::fromString("12 apples")},
        {"1,5", JSONValue::fromString("1,5")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownSplitter::parseCellValue(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_TRUE(std::isinf(MarkdownSplitter::parseCellValue("inf").toDouble()));
    EXPECT_TRUE(std::isnan(MarkdownSplitter::parseCellValue("nan").toDouble()));
}

TEST(MarkdownSplitterTest, TableDatasets)
{
    {
        const auto chunks = MarkdownSplitter::split("Month | Sales\n---|---\nJan | 10\nFeb | 12.5", std::nullopt, true);
        ASSERT_EQ(kinds(chunks), "table");
        const DynamicDataset& d = chunks[0].table();
        EXPECT_EQ(d.xField, "Month");
        ASSERT_EQ(d.rows.size(), 2u);
        EXPECT_EQ(d.rows[0].at("Month"), JSONValue::fromString("Jan"));
        EXPECT_EQ(d.rows[0].at("Sales"), JSONValue::fromInt(10));
        EXPECT_EQ(d.rows[1].at("Sales"), JSONValue::fromDouble(12.5));
        EXPECT_TRUE(d.rowValuesAreNumeric);
        EXPECT_EQ(d.rawContent, "| Month | Sales |\n|---|---|\n| Jan | 10 |\n| Feb | 12.5 |");
        // The printed table reads back as the same table.
        EXPECT_EQ(parseMarkdownTable(d.rawContent), "\"Month\",\"Sales\"\n\"Jan\",\"10\"\n\"Feb\",\"12.5\"");
    }
    {
        // An empty header cell is named by its column; a surplus cell by its own.
        const auto chunks = MarkdownSplitter::split("| a |  |\n|---|---|\n| x | 1 |", std::nullopt, true);
        ASSERT_EQ(kinds(chunks), "table");
        EXPECT_EQ(chunks[0].table().rows[0].at("col1"), JSONValue::fromInt(1));
    }
    {
        const CmarkDocument doc = CmarkDocument::parse("| a | b |\n|---|---|\n| x | 1 | 2 |\n| y |  |");
        const DynamicDataset d = MarkdownSplitter::makeTableDataset(firstBlock(doc), "raw");
        ASSERT_EQ(d.rows.size(), 2u);
        // cmark-gfm cuts a row to the header's width, so the surplus cell never reaches us.
        EXPECT_EQ(d.rows[0].count("col2"), 0u);
        EXPECT_EQ(d.rows[1].at("b"), JSONValue::null());
        EXPECT_FALSE(d.rowValuesAreNumeric);
        EXPECT_EQ(d.rawContent, "raw");
    }
}

TEST(MarkdownSplitterTest, TablesAsCsv)
{
    const struct {
        const char* markdown;
        const char* csv;
    } cases[] = {
        {"| a | b |\n|---|---|\n| 1 | say \"hi\" |", "\"a\",\"b\"\n\"1\",\"say \"\"hi\"\"\""},
        {"| a || b |", "\"a\",\"b\""},
        {"| a |   | b |", "\"a\",\"\",\"b\""},
        {"x | y\n-5 | 3", "\"x\",\"y\"\n\"-5\",\"3\""},
        {"| x | y |\n| -5 | 3 |", "\"x\",\"y\"\n\"-5\",\"3\""},
        {"a | b\n:--|--:\nc | d", "\"a\",\"b\"\n\"c\",\"d\""},
        {"| a | b |\n|:-:|---|\n\n| c | d |\n", "\"a\",\"b\"\n\"c\",\"d\""},
        {"| a |\n|-|\n|  |", "\"a\"\n"},
        {"\t| a |\t", "\"\",\"a\",\"\""}, // tabs are not trimmed as pipes are
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMarkdownTable(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.csv)) << c.markdown;
}

TEST(MarkdownSplitterTest, ChunkKindsInSourceOrder)
{
    const struct {
        const char* markdown;
        const char* kinds;
    } cases[] = {
        {"", ""},
        {" \n\t\n ", ""},
        {"para\n\n```js\nx\n```\n\nafter", "inline code inline"},
        {"# Head\n\n- a\n- b\n\n***\n\ntext", "inline"},
        {"p\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nq", "inline table inline"},
        {"```\na\n```\n```\nb\n```", "code code"},
        {"p\n\n> quoted\n\nq", "inline standalone inline"},
        {"p\n\n<div>x</div>\n\nq", "inline standalone inline"},
        {"![alt](a.png)", "standalone"},
        {"see ![alt](a.png) here", "inline"},
        {"- item\n\n  ```\n  code\n  ```", "inline"},
        {"a\n\n\u2014\u2014\u2014\n\nb", "inline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kinds(MarkdownSplitter::split(QString::fromUtf8(c.markdown), std::nullopt, true)), c.kinds) << c.markdown;

    const auto quote = MarkdownSplitter::split("p\n\n> quoted\n> more", std::nullopt, true);
    EXPECT_EQ(quote[1].standaloneMarkdown(), "> quoted\n> more");
    const auto html = MarkdownSplitter::split("<div>x</div>", std::nullopt, true);
    EXPECT_EQ(html[0].standaloneMarkdown(), "<div>x</div>");
    const auto image = MarkdownSplitter::split("![alt](a.png \"T\")", std::nullopt, true);
    EXPECT_EQ(image[0].standaloneMarkdown(), "![alt](a.png \"T\")");
}

TEST(MarkdownSplitterTest, WidthSetsTheLineEstimate)
{
    const struct {
        std::optional<qreal> width;
        int before;
        int after;
    } cases[] = {{100, 30, 6}, {40, 30, 4}, {620, 30, 40}, {std::nullopt, 17, 17},
                 {qInf(), 17, 17}, {qQNaN(), 17, 17}, {-50, 30, 4}};
    for (const auto& c : cases) {
        MarkdownSplitter::setEstimatedCharsPerLine(c.before);
        MarkdownSplitter::split("---", c.width, true);
        EXPECT_EQ(MarkdownSplitter::estimatedCharsPerLine(), c.after) << c.width.value_or(-1);
    }
    MarkdownSplitter::setEstimatedCharsPerLine(6);
    const auto chunks = MarkdownSplitter::split("---", std::nullopt, true);
    EXPECT_EQ(chunks[0].inlineText().string(), QString(6, QChar(0x2500)) + "\n\n");
    EXPECT_TRUE(chunks[0].inlineText().runs()[0].attributes.foreground.has_value());
    MarkdownSplitter::setEstimatedCharsPerLine(30);
}

TEST(MarkdownSplitterTest, InlineVisitorRuns)
{
    auto render = [](const char* markdown) {
        const CmarkDocument doc = CmarkDocument::parse(QString::fromUtf8(markdown));
        MarkdownSplitter::InlineAttributedStringVisitor visitor;
        StyledText text = visitor.renderChildren(firstBlock(doc));
        EXPECT_EQ(visitor.linkDepth(), 0);
        EXPECT_EQ(visitor.stackSize(), 1);
        return text;
    };
    const StyledText mixed = render("plain *em* **strong** `code`");
    EXPECT_EQ(mixed.string(), "plain em strong code");
    ASSERT_EQ(mixed.runs().size(), 6);
    EXPECT_FALSE(mixed.runs()[0].attributes.font);
    EXPECT_EQ(mixed.runs()[1].attributes, MarkdownSplitter::emphasisAttributes());
    EXPECT_EQ(mixed.runs()[3].attributes, MarkdownSplitter::strongAttributes());
    EXPECT_EQ(mixed.runs()[5].attributes, MarkdownSplitter::inlineCodeAttributes());

    // The innermost construct decides the font.
    EXPECT_EQ(render("***both***").attributesAt(0), MarkdownSplitter::strongAttributes());
    EXPECT_EQ(render("*a **b***").attributesAt(2), MarkdownSplitter::strongAttributes());
    EXPECT_EQ(render("**a *b***").attributesAt(2), MarkdownSplitter::emphasisAttributes());

    const StyledText link = render("[**go** there](https://example.org/a)");
    EXPECT_EQ(link.string(), "go there");
    EXPECT_EQ(link.attributesAt(0).link, QUrl("https://example.org/a"));
    EXPECT_EQ(link.attributesAt(0).font, MarkdownSplitter::strongAttributes().font);
    EXPECT_EQ(link.attributesAt(4).link, QUrl("https://example.org/a"));
    EXPECT_FALSE(link.attributesAt(4).font);
    EXPECT_FALSE(render("[text](<a b>)").attributesAt(0).link);

    const struct {
        const char* markdown;
        const char* text;
    } texts[] = {
        {"~~gone~~ <b>kept</b>", "gone kept"},
        {"![alt](a.png \"Title\")", "Title"},
        {"![alt](a.png)", "alt"},
        {"![](a.png)", "![](a.png)"},
        {"a\nb  \nc", "a b\nc"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(render(t.markdown).string(), QString::fromUtf8(t.text)) << t.markdown;
    EXPECT_EQ(render("**a\nb**").attributesAt(1), MarkdownSplitter::strongAttributes());
}

TEST(MarkdownSplitterTest, LinkifyHookSkipsLinksAndCode)
{
    int calls = 0;
    MarkdownInlineHooks hooks;
    hooks.linkify = [&](const QString& text, const StyledAttributes& attributes) {
        ++calls;
        StyledAttributes linked = attributes;
        linked.link = QUrl(QStringLiteral("https://linked.example"));
        return StyledText(text, linked);
    };
    const CmarkDocument doc = CmarkDocument::parse("plain [https://a.org](https://b.org) `https://c.org`");
    MarkdownSplitter::InlineAttributedStringVisitor visitor(hooks);
    const StyledText text = visitor.renderChildren(firstBlock(doc));
    EXPECT_EQ(calls, 2); // "plain " and the space after the link
    EXPECT_EQ(text.attributesAt(0).link, QUrl("https://linked.example"));
    EXPECT_EQ(text.attributesAt(6).link, QUrl("https://b.org"));
    EXPECT_FALSE(text.attributesAt(text.length() - 1).link);
}

TEST(MarkdownSplitterTest, StandardPassesLinkAddressesAndRepairMarkers)
{
    const auto chunks = MarkdownSplitter::split(
        QString::fromUtf8("see https://example.org/a, [https://inner.org](https://outer.org) `https://code.org`\n\n"
                          "**\u6807\u7b7e\uff1a**\u4e2d\u6587 and **[x](https://l.org)**\u4e2d"),
        std::nullopt, true);
    ASSERT_EQ(kinds(chunks), "inline");
    const StyledText& text = chunks[0].inlineText();
    const QString& s = text.string();
    EXPECT_EQ(text.attributesAt(s.indexOf("https://example.org")).link, QUrl("https://example.org/a"));
    EXPECT_FALSE(text.attributesAt(s.indexOf(",")).link); // trailing punctuation stays outside
    EXPECT_EQ(text.attributesAt(s.indexOf("https://inner.org")).link, QUrl("https://outer.org"));
    EXPECT_FALSE(text.attributesAt(s.indexOf("https://code.org")).link);

    // The label the parser left in literal markers becomes semibold; around a link they stay.
    const qsizetype label = s.indexOf(QString::fromUtf8("\u6807\u7b7e\uff1a"));
    ASSERT_GE(label, 0);
    EXPECT_FALSE(s.mid(label - 2, 2) == "**");
    ASSERT_TRUE(text.attributesAt(label).font.has_value());
    EXPECT_EQ(text.attributesAt(label).font->weight(), QFont::DemiBold);
    EXPECT_FALSE(text.attributesAt(s.indexOf(QString::fromUtf8("\u4e2d\u6587"))).font.has_value());

    // Without the passes the markers and addresses stay as written.
    const auto bare = MarkdownSplitter::split(QString::fromUtf8("**\u6807\uff1a**\u4e2d https://x.org"), std::nullopt,
                                              true, MarkdownInlineHooks{});
    EXPECT_TRUE(bare[0].inlineText().string().startsWith("**"));
    EXPECT_FALSE(bare[0].inlineText().attributesAt(bare[0].inlineText().length() - 1).link);
}

TEST(MarkdownSplitterTest, ProseRuns)
{
    MarkdownSplitter::setEstimatedCharsPerLine(30);
    const QString bullet2 = QString(QChar(0x25AA)) + QChar(0xFE0E);
    const struct {
        const char* markdown;
        QString text;
    } cases[] = {
        {"one\n\ntwo", "one\n\ntwo"},
        {"# Head", "Head\n\n"},
        {"3. a\n4. b\n\nafter", "3.  a\n\n4.  b\n\nafter"},
        {"- a\n  - b\n    - c\n      - d",
         QString::fromUtf8("\u2022  a\n  \u25e6  b\n    ") + bullet2 + "  c\n      " + bullet2 + "  d"},
        {"1. a\n   1. b\n   2. c\n      1. x\n      2. y\n      3. z\n      4. w",
         "1.  a\n  a.  b\n\n  b.  c\n    i.  x\n\n    ii.  y\n\n    iii.  z\n\n    iv.  w"},
        {"1. a\n\n   0. b\n   1. c", "1.  a\n  0.  b\n\n  a.  c"},
        {"- [x] done", QString::fromUtf8("\u2022  done")},
        {"- one\n\n  two", QString::fromUtf8("\u2022  one\ntwo")},
        {"- para\n\n  ```\n  code\n  ```", QString::fromUtf8("\u2022  para\n")},
        {"- **Name** - value", QString::fromUtf8("\u2022  Name - value")},
        {"- **Name**:", QString::fromUtf8("\u2022  Name:")},
        {"*", QString::fromUtf8("\u2022  ")},
    };
    for (const auto& c : cases) {
        const auto chunks = MarkdownSplitter::split(QString::fromUtf8(c.markdown), std::nullopt, true);
        ASSERT_EQ(kinds(chunks), "inline") << c.markdown;
        EXPECT_EQ(chunks[0].inlineText().string(), c.text) << c.markdown;
    }

    // Headings take their level's font over everything inside them; links stay.
    const auto heading = MarkdownSplitter::split("## a **b** [c](https://c.org)", std::nullopt, true);
    const StyledText& h = heading[0].inlineText();
    EXPECT_EQ(h.attributesAt(2).font, MarkdownSplitter::headingFont(2));
    EXPECT_EQ(h.attributesAt(4).link, QUrl("https://c.org"));
    EXPECT_EQ(MarkdownSplitter::headingFont(1).pixelSize(), 23);
    EXPECT_EQ(MarkdownSplitter::headingFont(6).pixelSize(), 20);

    // The nested-list break carries its paragraph spacing.
    const auto nested = MarkdownSplitter::split("- a\n  - b", std::nullopt, true);
    EXPECT_EQ(nested[0].inlineText().attributesAt(4).paragraphSpacing, 16);
}

TEST(MarkdownSplitterTest, TitledItems)
{
    for (const char* markdown : {"- **Name**: value", "- **Name**\uff1avalue"}) {
        const auto chunks = MarkdownSplitter::split(QString::fromUtf8(markdown), std::nullopt, true);
        const StyledText& text = chunks[0].inlineText();
        static const QRegularExpression shape(QString::fromUtf8("^\u2022  Name[:\uff1a]\n\u00a0{2,}value$"));
        EXPECT_TRUE(shape.match(text.string()).hasMatch()) << text.string().toStdString();
        EXPECT_EQ(text.attributesAt(3), MarkdownSplitter::strongAttributes());
        EXPECT_TRUE(text.attributesAt(7).isEmpty());
    }
    // Hanging indent on every line of a body that spans lines.
    const StyledText body = MarkdownSplitter::hangingIndentedBody(StyledText("x\ny\n"), QStringLiteral("•  "));
    const QString indent = MarkdownSplitter::hangingIndent(MarkdownSplitter::measuredTextWidth(QStringLiteral("•  ")));
    EXPECT_EQ(body.string(), indent + "x\n" + indent + "y\n");
    EXPECT_GE(MarkdownSplitter::hangingIndent(0).size(), 2);
}

TEST(MarkdownSplitterTest, HostileNestingKeepsItsText)
{
    const QString lists = QString(20000, QLatin1Char('-')).split(QString(), Qt::SkipEmptyParts).join(QLatin1Char(' ')) + " deep";
    const QString quotes = QString(20000, QLatin1Char('>')) + " quoted";
    const QString emphasis = QString(5000, QLatin1Char('*')) + "x" + QString(5000, QLatin1Char('*'));
    for (const QString& markdown : {lists, quotes, emphasis}) {
        const auto chunks = MarkdownSplitter::split(markdown, 300, true);
        ASSERT_FALSE(chunks.empty());
        QString all;
        for (const auto& chunk : chunks)
            all += chunk.kind() == MarkdownChunk::Kind::inline_ ? chunk.inlineText().string() : chunk.standaloneMarkdown();
        EXPECT_TRUE(all.contains(QLatin1String("deep")) || all.contains(QLatin1String("quoted")) || all.contains(QLatin1Char('x')));
    }
}

TEST(MarkdownSplitterTest, ListMarkers)
{
    const struct {
        long long number;
        int depth;
        const char* marker;
    } cases[] = {{3, 0, "3."},    {1, 1, "a."},   {26, 1, "z."},      {27, 1, "aa."},  {52, 1, "az."},
                 {53, 1, "ba."},  {702, 1, "zz."}, {703, 1, "aaa."},  {4, 2, "iv."},   {1994, 3, "mcmxciv."},
                 {4000, 2, "mmmm."}, {0, 1, "0."},  {-2, 2, "-2."}};
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownSplitter::orderedListMarker(c.number, c.depth), c.marker) << c.number << "/" << c.depth;
}

TEST(MarkdownSplitterTest, GoldenReplies)
{
    const QString folder = QStringLiteral(VELMOR_SOURCE_DIR "/tests/rendering/markdown/golden/");
    MarkdownSplitter::setEstimatedCharsPerLine(30);
    for (const QString& name : {QStringLiteral("reply-prose-code-table"), QStringLiteral("reply-lists-quote-image")}) {
        const QString input = readFile(folder + name + ".md");
        ASSERT_FALSE(input.isEmpty()) << name.toStdString();
        const QString actual = describe(MarkdownSplitter::split(input, 465, true));
        if (qEnvironmentVariableIsSet("VELMOR_UPDATE_GOLDEN")) {
            QFile out(folder + name + ".chunks.txt");
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
            continue;
        }
        EXPECT_EQ(actual, readFile(folder + name + ".chunks.txt")) << name.toStdString();
    }
    MarkdownSplitter::setEstimatedCharsPerLine(30);
}
