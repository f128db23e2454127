#include "rendering/markdown/MarkdownToAttributedString.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmor;

namespace {

using Converter = MarkdownToAttributedString;

Converter::Result convert(const char* markdown) { return Converter::fromMarkdown(QString::fromUtf8(markdown)); }

} // namespace

TEST(MarkdownToAttributedStringTest, TextOfBlocks)
{
    const struct {
        const char* markdown;
        QString text;
    } cases[] = {
        {"a *b* c", "a b c\n\n"},
        {"# Title", "Title\n"},
        {"- one\n- two", QString::fromUtf8("\u2022\tone\n\u2022\ttwo\n\n")},
        {"3. x\n4. y", "3.\tx\n4.\ty\n\n"},
        {"3. x\n   - n\n4. y", QString::fromUtf8("3.\tx\n\u2022\tn\n4.\ty\n\n")},
        {"```\ncode\n```", "code\n\n\n"},
        {"---", QString(28, QChar(0x2500)) + "\n\n"},
        {"> quoted", "quoted\n\n"},
        {"| a | b |\n|---|---|\n| 1 | 2 |", "ab12"},
        {"![alt](x.png) <b>raw</b>", "alt raw\n\n"},
        {"a  \nb", "a\nb\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.markdown).text, c.text) << c.markdown;
}

TEST(MarkdownToAttributedStringTest, StylesOverRanges)
{
    const auto emphasis = convert("a *b* c");
    EXPECT_TRUE(emphasis.formats[2].font().italic());
    EXPECT_EQ(emphasis.formats[2].font().pixelSize(), 14);
    EXPECT_FALSE(emphasis.formats[0].font().italic());
    for (const auto& style : emphasis.styles) {
        ASSERT_TRUE(style.has_value());
        EXPECT_EQ(style->paragraphSpacing, 5);
        EXPECT_EQ(style->lineSpacing, 2);
    }

    const auto heading = convert("# A **b**");
    EXPECT_EQ(heading.formats[2].font(), Converter::headingFont(1));
    EXPECT_EQ(Converter::headingFont(1).pixelSize(), 24);
    EXPECT_EQ(convert("##### Five").formats[0].font().pixelSize(), 15);

    const auto list = convert("- one\n- two");
    const qreal head = std::ceil(QFontMetricsF(Converter::bodyFont()).horizontalAdvance(QString(QChar(0x2022)))) + 8;
    EXPECT_EQ(list.styles[2]->firstLineHeadIndent, 0);
    EXPECT_EQ(list.styles[2]->headIndent, head);
    EXPECT_EQ(list.styles[2]->tabStop, head);
    const auto nested = convert("3. x\n   - n");
    EXPECT_EQ(nested.styles[5]->firstLineHeadIndent, 20);

    const auto code = convert("```\ncode\n```");
    EXPECT_EQ(code.formats[0].font(), Converter::monospacedFont());
    EXPECT_EQ(code.styles[0]->firstLineHeadIndent, 15);

    const auto quote = convert("> quoted");
    EXPECT_EQ(quote.styles[0]->firstLineHeadIndent, 16);
    EXPECT_EQ(quote.styles[0]->headIndent, 16);
    EXPECT_EQ(convert("> > deep").styles[0]->headIndent, 32);

    const auto link = convert("[go](https://example.org) [no](<a b>)");
    EXPECT_EQ(link.formats[0].anchorHref(), "https://example.org");
    EXPECT_TRUE(link.formats[0].fontUnderline());
    EXPECT_FALSE(link.formats[3].isAnchor());
}

TEST(MarkdownToAttributedStringTest, TrimsTrailingNewlinesOnly)
{
    const auto result = convert("a\n\nb");
    QTextDocument document;
    result.toTextDocument(document);
    EXPECT_EQ(document.toPlainText(), result.text);
    EXPECT_EQ(document.blockCount(), result.text.count(QLatin1Char('\n')) + 1);
    EXPECT_EQ(document.firstBlock().blockFormat().bottomMargin(), 5);
}
