// The line passes that run before parsing, the list markers, the linkifier and the
// bold-marker repair.
#include "MarkdownTestSupport.h"

#include "rendering/markdown/BoldMarkerRepair.h"
#include "rendering/markdown/MarkdownLinkifier.h"
#include "rendering/markdown/MarkdownSplitInternals.h"
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmor;
using S = MarkdownSplitterMacNS;

namespace {

QString T(int n)
{
    return QStringLiteral("VELMORINLINEFORMULA%1TOKEN").arg(n);
}

QString segmentsText(const std::vector<MarkdownSourceSegment>& segments)
{
    QStringList parts;
    for (const auto& s : segments)
        parts << (s.kind == MarkdownSourceSegment::Kind::latexBlock ? QStringLiteral("L[") : QStringLiteral("M[")) + s.text + QLatin1Char(']');
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(LaTeXBlockSegmentation, CutsDisplayBlocksOutOfMarkdown)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"", ""},
        {"  \n\n \t", ""},
        {"   $$x = 1$$  ", "L[$$x = 1$$]"},
        {"intro\n\n$$\na + b\n$$\n\nafter", "M[intro\n] L[$$\na + b\n$$] M[\nafter]"},
        {"$$\nno end\nmore", "M[$$\nno end\nmore]"},
        {"$$\nno end\n$$x$$", "L[$$\nno end\n$$x$$]"},
        {"$$ a $$ b\nx\ny $$\nz", "L[$$ a $$ b\nx\ny $$] M[z]"},
        {"\\[\na\n\\]", "L[\\[\na\n\\]]"},
        {"\\[\na\n$$", "M[\\[\na\n$$]"},
        {"\\begin{align}\n\\begin{align}\nx\n\\end{align}\n\\end{align}\ntail",
         "L[\\begin{align}\n\\begin{align}\nx\n\\end{align}\n\\end{align}] M[tail]"},
        {"\\begin{align*}\nx\n\\end{align*} y\n\\end{align*}", "L[\\begin{align*}\nx\n\\end{align*} y\n\\end{align*}]"},
        {"\\begin{equation} x \\end{equation}", "L[\\begin{equation} x \\end{equation}]"},
        {"\\begin{}\nx\n\\end{}", "M[\\begin{}\nx\n\\end{}]"},
        {"\\begin{my env}\nx\n\\end{my env}", "M[\\begin{my env}\nx\n\\end{my env}]"},
        {"```\n$$x$$\n```", "M[```\n$$x$$\n```]"},
        {"~~~\n$$x$$\n~~~", "M[~~~\n$$x$$\n~~~]"},
        {"```\n``\n$$y$$", "M[```\n``\n$$y$$]"},
        {"```\n~~~\n$$y$$", "M[```\n~~~\n$$y$$]"},
        {"```\n````\n$$y$$", "M[```\n````] L[$$y$$]"},
        {"```\n``` not closing\n$$y$$", "M[```\n``` not closing\n$$y$$]"},
        {"    $$x$$", "M[    $$x$$]"},
        {"\t$$x$$", "M[\t$$x$$]"},
        {"   $$x$$", "L[$$x$$]"},
        {"$$\n$$", "L[$$\n$$]"},
        {"$$\nx^2\\\\\ny^2 \\\\\n$$", "L[$$\nx^2 \\\\\ny^2 \\\\\n$$]"},
        {"$$\n```\n$$", "L[$$\n```\n$$]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsText(S::splitLaTeXBlocks(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected)) << c.text;
}

TEST(LaTeXBlockSegmentation, PadsLineBreaksThatTouchText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\\\\", "a \\\\"}, {"a \\\\", "a \\\\"}, {"\\\\\\", "\\\\\\"}, {"\\\\", "\\\\"}, {"a\\\\  ", "a \\\\  "}, {"a\\\\\\", "a\\\\\\"},
    };
    for (const auto& [line, padded] : cases)
        EXPECT_EQ(S::padTrailingLaTeXLineBreak(QString::fromUtf8(line)), QString::fromUtf8(padded)) << line;
}

TEST(InlineFormulaProtection, ReplacesFormulasByCollisionFreeTokens)
{
    struct Case { QString text; QString expected; InlineFormulaTable table; };
    const std::vector<Case> cases = {
        {"no formulas here", "no formulas here", {}},
        {"$x^2$", T(0), {{T(0), "$x^2$"}}},
        {"Prices are $5 and $10", "Prices are $5 and $10", {}},
        {"$ x$ and $x $", "$ x$ and $x $", {}},
        {"\\$x\\$", "\\$x\\$", {}},
        {"\\\\$x$", "\\\\" + T(0), {{T(0), "$x$"}}},
        {"a $$x$$ b", "a $$x$$ b", {}},
        {"\\(a+b\\) and \\(\\) and \\(  \\)", T(0) + " and \\(\\) and \\(  \\)", {{T(0), "\\(a+b\\)"}}},
        {"\\\\(a\\)", "\\\\(a\\)", {}},
        {"`$x$` and $y$", "`$x$` and " + T(0), {{T(0), "$y$"}}},
        {"``a ` $x$`` $y$", "``a ` $x$`` " + T(0), {{T(0), "$y$"}}},
        {"`open $x$", "`open $x$", {}},
        {"$a\nb$", "$a\nb$", {}},
        {"```\n$x$\n```\n$y$", "```\n$x$\n```\n" + T(0), {{T(0), "$y$"}}},
        {"    $x$\n\t$y$", "    $x$\n\t$y$", {}},
        {T(0) + " $x$", T(0) + " " + T(1), {{T(1), "$x$"}}},
        {"$a$ $a$", T(0) + " " + T(1), {{T(0), "$a$"}, {T(1), "$a$"}}},
        {"$a$ and \\(b\\)\n$c$", T(0) + " and " + T(1) + "\n" + T(2), {{T(0), "$a$"}, {T(1), "\\(b\\)"}, {T(2), "$c$"}}},
    };
    for (const Case& c : cases) {
        const ProtectedMarkdown result = S::protectInlineFormulas(c.text);
        EXPECT_EQ(result.text, c.expected) << c.text.toStdString();
        EXPECT_EQ(result.formulas, c.table) << c.text.toStdString();
        EXPECT_EQ(S::restoreFormulaSources(result.text, result.formulas), c.text) << c.text.toStdString();
    }
}

TEST(InlineFormulaProtection, TokensAreNeverPrefixesOfOneAnother)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("$x_%1$ ").arg(i);
    const ProtectedMarkdown result = S::protectInlineFormulas(text);
    EXPECT_EQ(result.formulas.value(T(1)), QStringLiteral("$x_1$"));
    EXPECT_EQ(result.formulas.value(T(10)), QStringLiteral("$x_10$"));
    EXPECT_EQ(S::restoreFormulaSources(result.text, result.formulas), text);
}

TEST(DashLinePass, LoneDashLinesBetweenBlankLinesBecomeBreaks)
{
    const std::pair<QString, QString> cases[] = {
        {"no dash at all", "no dash at all"},
        {"Intro\n\n—\n\nMore", "Intro\n\n---\n\nMore"},
        {"Intro\n\n-\n\nMore", "Intro\n\n---\n\nMore"},
        {"Intro\n\n––\n\nMore", "Intro\n\n---\n\nMore"},
        {"Intro\n—\n\nMore", "Intro\n—\n\nMore"},
        {"Intro\n\n—\nMore", "Intro\n\n—\nMore"},
        {"—", "---"},
        {"a\n\n— —\n\nb", "a\n\n— —\n\nb"},
        {"a\n\n--\n\nb", "a\n\n--\n\nb"},
        {"a\n\n  —\n\nb", "a\n\n---\n\nb"},
        {"```\n\n—\n\n```", "```\n\n—\n\n```"},
        {"```\n````\n\n—\n", "```\n````\n\n---\n"},
        {"```\n~~~\n\n—\n", "```\n~~~\n\n—\n"},
        {"a\r\n\r\n—\r\n\r\nb", "a\r\n\r\n—\r\n\r\nb"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S::normalizeDashLines(text), expected) << text.toStdString();
}

TEST(ListMarkers, NumbersFollowTheDepth)
{
    struct Case { long long n; int depth; const char* marker; };
    const Case cases[] = {
        {3, 0, "3."}, {1, 1, "a."}, {26, 1, "z."}, {27, 1, "aa."}, {28, 1, "ab."}, {52, 1, "az."}, {53, 1, "ba."},
        {4, 2, "iv."}, {1994, 3, "mcmxciv."}, {0, 0, "0."}, {0, 1, "0."}, {0, 2, "0."}, {3999, 2, "mmmcmxcix."},
        {4000, 2, "4000."}, {999999999, 2, "999999999."}, {999999999, 1, "cfdgsxk."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::orderedListMarker(c.n, c.depth), QString::fromUtf8(c.marker)) << c.n << " at " << c.depth;
    EXPECT_EQ(S::unorderedListMarker(0), QStringLiteral("•"));
    EXPECT_EQ(S::unorderedListMarker(1), QStringLiteral("◦"));
    EXPECT_EQ(S::unorderedListMarker(2), QStringLiteral("▪︎"));
    EXPECT_EQ(S::unorderedListMarker(7), QStringLiteral("▪︎"));
}

TEST(MarkdownLinkifier, FindsAddressesAndTrimsTheirTrailingPunctuation)
{
    struct Case { QString text; QString linked; QString url; };
    const Case cases[] = {
        {"See https://example.com.", "https://example.com", "https://example.com"},
        {"Go to https://a.io/x?!,;:", "https://a.io/x", "https://a.io/x"},
        {"Go to https://a.io/x，。；：！？", "https://a.io/x", "https://a.io/x"},
        {"(https://a.io/x)", "https://a.io/x", "https://a.io/x"},
        {"https://a.io/x）", "https://a.io/x", "https://a.io/x"},
        {"「https://a.io/x」", "https://a.io/x", "https://a.io/x"},
        {"https://en.wikipedia.org/wiki/Foo_(bar)", "https://en.wikipedia.org/wiki/Foo_(bar", "https://en.wikipedia.org/wiki/Foo_(bar"},
        {"www.example.com/path", "www.example.com/path", "https://www.example.com/path"},
        {"localhost:8080/api", "localhost:8080/api", "http://localhost:8080/api"},
        {"at 127.0.0.1:3000 now", "127.0.0.1:3000", "http://127.0.0.1:3000"},
        {"HTTPS://EXAMPLE.COM", "HTTPS://EXAMPLE.COM", "https://example.com"},
        {"see：https://a.io", "https://a.io", "https://a.io"},
        {"https://a.io\"b", "https://a.io", "https://a.io"},
        {"https://a.io'b", "https://a.io", "https://a.io"},
        {"https://a.io`b", "https://a.io", "https://a.io"},
        {"https://a.io<b>", "https://a.io", "https://a.io"},
    };
    for (const Case& c : cases) {
        const auto matches = MarkdownLinkifier::findLinks(c.text);
        ASSERT_EQ(matches.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(c.text.mid(matches[0].start, matches[0].length), c.linked) << c.text.toStdString();
        EXPECT_EQ(matches[0].url.toString(), c.url) << c.text.toStdString();
    }
    for (const char* text : {"127.0.1 is short", "ftp://x.org", "xhttps://a.io", "1https://a.io", "字https://a.io", "plain text"})
        EXPECT_TRUE(MarkdownLinkifier::findLinks(QString::fromUtf8(text)).empty()) << text;

    TextAttributes attributes;
    attributes.foreground = QColor(Qt::red);
    const AttributedText plain = MarkdownLinkifier::linkified(QStringLiteral("no address"), attributes);
    ASSERT_EQ(plain.runs().size(), 1);
    EXPECT_EQ(*plain.runs()[0].attributes, attributes);
    const AttributedText linked = MarkdownLinkifier::linkified(QStringLiteral("a www.x.io b"), attributes);
    EXPECT_EQ(linked.string(), QStringLiteral("a www.x.io b"));
    ASSERT_EQ(linked.runs().size(), 3);
    EXPECT_EQ(linked.runs()[1].attributes->link, QUrl(QStringLiteral("https://www.x.io")));
    EXPECT_EQ(linked.runs()[1].attributes->foreground, QColor(Qt::red));
}

namespace {

struct Piece {
    QString text;
    enum Kind { plain, link, code, image, heading } kind = plain;
};

AttributedText build(std::initializer_list<Piece> pieces, const MarkdownTextStyle& style)
{
    AttributedText text;
    for (const Piece& p : pieces) {
        TextAttributes a;
        a.font = style.bodyFont;
        a.foreground = style.labelColor;
        if (p.kind == Piece::link)
            a.link = QUrl(QStringLiteral("https://a.io"));
        if (p.kind == Piece::code)
            a.font = style.monospaceFont;
        if (p.kind == Piece::heading)
            a.font = style.headingFont(1);
        if (p.kind == Piece::image)
            text.append(AttributedText::attachment(std::make_shared<TextAttachment>(), a));
        else
            text.append(p.text, a);
    }
    return text;
}

} // namespace

TEST(BoldMarkerRepair, PairsLeftoverMarkersFromLeftToRight)
{
    const MarkdownTextStyle style = markdowntest::testStyle();
    struct Case { AttributedText text; const char* messageView; const char* declarative; };
    const Case cases[] = {
        {build({{"no markers"}}, style), "¶none| no markers", "¶none| no markers"},
        {build({{"**标签：**内容"}}, style), "¶none| {b}标签：{/}内容", "¶none| {sb}标签：{/}内容"},
        {build({{"**甲：**一 **乙：**二"}}, style), "¶none| {b}甲：{/}一 {b}乙：{/}二", "¶none| {sb}甲：{/}一 {sb}乙：{/}二"},
        {build({{"a **** b"}}, style), "¶none| a **** b", "¶none| a **** b"},
        {build({{"a ** b"}}, style), "¶none| a ** b", "¶none| a ** b"},
        {build({{"**"}, {"x", Piece::link}, {"**"}}, style), "¶none| **{link=https://a.io}x{/}**", "¶none| **{link=https://a.io}x{/}**"},
        {build({{"**"}, {"c", Piece::code}, {"**"}}, style), "¶none| **{mono}c{/}**", "¶none| {mono sb}c{/}"},
        {build({{"**"}, {"", Piece::image}, {"**"}}, style), "¶none| **{img=0x0@0}[obj]{/}**", "¶none| {sb img=0x0@0}[obj]{/}"},
        {build({{"***word***"}}, style), "¶none| {b}*word{/}*", "¶none| {sb}*word{/}*"},
        {build({{"**a** and **b**"}}, style), "¶none| {b}a{/} and {b}b{/}", "¶none| {sb}a{/} and {sb}b{/}"},
        {build({{"**"}, {"H", Piece::heading}, {"**"}}, style), "¶none| {b px23}H{/}", "¶none| {sb px23}H{/}"},
    };
    for (const Case& c : cases) {
        AttributedText messageView = c.text;
        BoldMarkerRepair::repairBoldMarkers(messageView, style.bodyFont);
        EXPECT_EQ(markdowntest::describe(messageView, style), QString::fromUtf8(c.messageView)) << c.text.string().toStdString();
        AttributedText declarative = c.text;
        BoldMarkerRepair::repairSemiboldMarkers(declarative, style.bodyFont);
        EXPECT_EQ(markdowntest::describe(declarative, style), QString::fromUtf8(c.declarative)) << c.text.string().toStdString();
    }
}

TEST(BoldMarkerRepair, RunsWithoutAFontTakeTheDefaultFont)
{
    AttributedText text(QStringLiteral("**x**"), TextAttributes{});
    QFont sixteen;
    sixteen.setPixelSize(16);
    BoldMarkerRepair::repairSemiboldMarkers(text, sixteen);
    ASSERT_EQ(text.string(), QStringLiteral("x"));
    EXPECT_EQ(text.runs()[0].attributes->font->pixelSize(), 16);
    EXPECT_EQ(text.runs()[0].attributes->font->weight(), QFont::DemiBold);
}

TEST(InlineFormulaProtection, OnePassPreparationEqualsTheTwoPasses)
{
    const char* texts[] = {
        "a $x$\n\n—\n\nb \\(y\\)", "```\n$x$\n\n-\n\n```\n$y$", "    $x$\n\n–\n", "x\n—\n", "$a$ `$b$` $c$\n\n---",
        "VELMORINLINEFORMULA0TOKEN $x$\n\n-", "~~~\n—\n~~~\n\n—", "plain", "\n\n", "$$x$$ and $y$",
    };
    for (const char* raw : texts) {
        const QString text = QString::fromUtf8(raw);
        const QList<QStringView> lines = markdown_detail::splitLines(text);
        const markdown_detail::PreparedRun run = markdown_detail::prepareMarkdownRun(lines, 0, lines.size() - 1);
        const ProtectedMarkdown protectedText = S::protectInlineFormulas(text);
        EXPECT_EQ(run.text.toStdString(), S::normalizeDashLines(protectedText.text).toStdString()) << raw;
        EXPECT_EQ(run.formulas, protectedText.formulas) << raw;
        EXPECT_EQ(run.blank, text.trimmed().isEmpty()) << raw;
    }
}

// The linkifier matches addresses by hand; this is the pattern it stands for.
TEST(MarkdownLinkifier, AgreesWithTheAddressPattern)
{
    const QRegularExpression pattern(QStringLiteral(
        "(?ix) \\b ( https?://[^\\s<>\\[\\]{}\"'`]+ | www\\.[^\\s<>\\[\\]{}\"'`]+"
        " | (?:localhost|127(?:\\.[0-9]{1,3}){3}) (?::[0-9]+)? (?:/[^\\s<>\\[\\]{}\"'`]+)? )"),
        QRegularExpression::UseUnicodePropertiesOption);
    ASSERT_TRUE(pattern.isValid());
    auto reference = [&](const QString& text) {
        std::vector<LinkifiedMatch> matches;
        qsizetype lastEnd = 0;
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const qsizetype start = m.capturedStart(1);
            const qsizetype length = MarkdownLinkifier::trimmingLinkTrailingPunctuation(text, start, m.capturedLength(1));
            if (length <= 0 || start < lastEnd)
                continue;
            if (auto url = MarkdownLinkifier::makeLinkURL(QStringView(text).mid(start, length))) {
                matches.push_back({start, length, *url});
                lastEnd = start + length;
            }
        }
        return matches;
    };
    const QStringList pieces = {"http", "https", "HTTP", "://", "www", ".", "localhost", "127", "0", "1234", ":", "80",
                                "/", "a", "é", "字", "_", " ", "\t", ")", "(", "\"", "'", "<", "]", "，", "。", "x", "s",
                                "?q=1", "#f", "-", "\u00a0", "1", "ht", "tp", "w"};
    quint32 seed = 12345;
    auto next = [&] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int count = 1 + int(next() % 12);
        for (int i = 0; i < count; ++i)
            text += pieces[qsizetype(next() % quint32(pieces.size()))];
        ASSERT_EQ(MarkdownLinkifier::findLinks(text), reference(text)) << text.toStdString();
    }
}
