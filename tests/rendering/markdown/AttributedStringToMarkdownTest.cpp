#include "rendering/markdown/AttributedStringToMarkdown.h"
#include "rendering/markdown/MarkdownToAttributedString.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

using namespace velmor;

namespace {

// One piece of a test document: text (with "\n" starting a new block) in a style.
struct Piece {
    QString text;
    QTextCharFormat format;
    QTextBlockFormat block;
};

QTextCharFormat plain() { return {}; }
QTextCharFormat bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}
QTextCharFormat italic()
{
    QTextCharFormat f;
    f.setFontItalic(true);
    return f;
}
QTextCharFormat boldItalic()
{
    QTextCharFormat f = bold();
    f.setFontItalic(true);
    return f;
}
QTextCharFormat mono()
{
    QTextCharFormat f;
    f.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    f.setFontFixedPitch(true);
    return f;
}
QTextCharFormat linked(QTextCharFormat f, const QString& href)
{
    f.setAnchor(true);
    f.setAnchorHref(href);
    return f;
}
QTextCharFormat level(int n)
{
    QTextCharFormat f;
    f.setProperty(kJournalHeadingLevelProperty, n);
    return f;
}
QTextBlockFormat indent(qreal first, qreal head = -1)
{
    QTextBlockFormat b;
    b.setLeftMargin(head < 0 ? first : head);
    b.setTextIndent(first - (head < 0 ? first : head));
    return b;
}

QString convert(const std::vector<Piece>& pieces)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    bool first = true;
    for (const Piece& piece : pieces) {
        const QStringList lines = piece.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(piece.block, piece.format);
            else if (first)
                cursor.setBlockFormat(piece.block);
            first = false;
            cursor.insertText(lines[i], piece.format);
        }
    }
    return AttributedStringToMarkdown::convert(document);
}

} // namespace

TEST(AttributedStringToMarkdownTest, Blocks)
{
    const QString rule = QString(28, QChar(0x2500));
    const QString bullet = QString(QChar(0x2022));
    const struct {
        std::vector<Piece> pieces;
        QString markdown;
    } cases[] = {
        {{}, ""},
        {{{"\n\n", plain(), {}}}, ""},
        {{{"A\n\nB", plain(), {}}}, "A\n\nB"},
        {{{"A\nB", plain(), {}}}, "A\nB"},
        {{{rule, plain(), {}}}, "---"},
        {{{QString(2, QChar(0x2500)), plain(), {}}}, QString(2, QChar(0x2500))},
        {{{bullet + " Milk", plain(), indent(0)}}, "- Milk"},
        {{{bullet + " A", plain(), indent(0)}, {"\n" + bullet + " Milk", plain(), indent(40)}}, "- A\n    - Milk"},
        {{{bullet + " Milk", plain(), indent(40)}}, "- Milk"},
        {{{"12.   Eggs", plain(), {}}}, "12. Eggs"},
        {{{"12.", plain(), {}}}, "12."},
        {{{"3.5 kg", plain(), {}}}, "3. 5 kg"},
        {{{"a_b (c). d", plain(), {}}}, "a\\_b \\(c\\). d"},
        {{{"quoted\nmore", plain(), indent(16)}}, "> quoted\n> more"},
        {{{"let a = 1\n\nlet b = 2\n", mono(), indent(15)}}, "```\nlet a = 1\n\nlet b = 2\n```"},
        {{{"a ``` b", mono(), indent(15)}}, "~~~\na ``` b\n~~~"},
        {{{"Title", level(2), {}}}, "## Title"},
        {{{"Ti", level(2), {}}, {"tle", level(3), {}}}, "Title"}, // mixed levels: no heading
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.pieces), c.markdown) << c.markdown.toStdString();

    // A heading by font size, with the bold of its font not written as emphasis.
    QTextCharFormat headingFont;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(27);
    font.setWeight(QFont::Bold);
    headingFont.setFont(font);
    EXPECT_EQ(convert({{"Big", headingFont, {}}}), "# Big");
}

TEST(AttributedStringToMarkdownTest, InlineRuns)
{
    const struct {
        std::vector<Piece> pieces;
        const char* markdown;
    } cases[] = {
        {{{"x ", plain(), {}}, {" word ", bold(), {}}, {"y", plain(), {}}}, "x  **word** y"},
        {{{"word", boldItalic(), {}}}, "***word***"},
        {{{"x", plain(), {}}, {"   ", bold(), {}}, {"y", plain(), {}}}, "x   y"},
        {{{"a", bold(), {}}, {"b", boldItalic(), {}}}, "**a*****b***"},
        {{{"a", italic(), {}}, {"x", plain(), {}}, {"b", italic(), {}}}, "*a*x*b*"},
        {{{"a`b", mono(), {}}}, "`` a`b ``"},
        {{{"x", mono(), {}}}, "`x`"},
        {{{"Go", linked(bold(), "https://google.com"), {}}, {"ogle", linked(plain(), "https://google.com"), {}}},
         "[**Go**ogle](<https://google.com>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.pieces), QString::fromUtf8(c.markdown)) << c.markdown;
}

TEST(AttributedStringToMarkdownTest, RoundTripsThroughRichText)
{
    const char* samples[] = {
        "Plain text with *emphasis*, **strong** and `code`.",
        "- one\n- two\n  - nested",
        "3. first\n4. second",
        "> a quoted line",
        "```\nint main() {\n\n  return 0;\n}\n```",
        "Before\n\n---\n\nAfter [a link](<https://example.org/x>)",
    };
    for (const char* markdown : samples) {
        QTextDocument document;
        MarkdownToAttributedString::fromMarkdown(QString::fromUtf8(markdown)).toTextDocument(document);
        EXPECT_EQ(AttributedStringToMarkdown::convert(document), QString::fromUtf8(markdown)) << markdown;
    }
}

TEST(AttributedStringToMarkdownTest, JournalHeadingLevels)
{
    const struct {
        qreal size;
        std::optional<int> level;
    } cases[] = {{27, 1}, {23.5, 2}, {23, 2}, {20.5, 3}, {18.5, 4}, {17, 5}, {16, 6}, {16.5, 5}, {15, std::nullopt},
                 {25.5, std::nullopt}};
    for (const auto& c : cases) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPointSizeF(c.size);
        EXPECT_EQ(journalHeadingLevel(font, 0.6), c.level) << c.size;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFixedPitch(true);
    fixed.setPointSizeF(27);
    EXPECT_EQ(journalHeadingLevel(fixed, 0.6), std::nullopt);
}
