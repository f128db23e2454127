// The themes converted from highlight.js's stylesheets, and the formats the highlighter makes
// from them.
#include "rendering/code/HighlightTheme.h"
#include "rendering/code/RuleBasedHighlighter.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

struct ExpectedStyle {
    HighlightScope scope;
    const char* language;
    const char* color;
    const char* background = nullptr;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

void expectTheme(const char* name, const char* foreground, const char* background, const std::vector<ExpectedStyle>& styles)
{
    const HighlightTheme* theme = HighlightTheme::named(QString::fromUtf8(name));
    ASSERT_NE(theme, nullptr) << name;
    EXPECT_EQ(theme->foreground(), QColor(QString::fromUtf8(foreground)));
    EXPECT_EQ(theme->background(), QColor(QString::fromUtf8(background)));
    for (const ExpectedStyle& e : styles) {
        const HighlightStyle style = theme->style(e.scope, QString::fromUtf8(e.language));
        const std::string what = std::string(name) + " " + highlightScopeName(e.scope).toStdString() + " in '" + e.language + "'";
        EXPECT_EQ(style.color.value_or(QColor()).name(), QColor(QString::fromUtf8(e.color)).name()) << what;
        if (e.background)
            EXPECT_EQ(style.background.value_or(QColor()).name(), QColor(QString::fromUtf8(e.background)).name()) << what;
        else
            EXPECT_FALSE(style.background.has_value()) << what;
        EXPECT_EQ(style.bold.value_or(false), e.bold) << what;
        EXPECT_EQ(style.italic.value_or(false), e.italic) << what;
        EXPECT_EQ(style.underline.value_or(false), e.underline) << what;
    }
}

} // namespace

TEST(HighlightThemes, XcodeColoursAsItsStylesheetSays)
{
    expectTheme("xcode", "black", "#ffffff",
                {
                    {HighlightScope::None, "", "black"},
                    {HighlightScope::Keyword, "cpp", "#aa0d91"},
                    {HighlightScope::String, "cpp", "#c41a16"},
                    {HighlightScope::Comment, "cpp", "#007400"},
                    {HighlightScope::Number, "cpp", "#1c00cf"},
                    {HighlightScope::TitleFunction, "cpp", "#1c00cf"}, // .hljs-title
                    {HighlightScope::TitleClass, "cpp", "#5c2699"},    // .hljs-title.class_ wins by specificity
                    {HighlightScope::BuiltIn, "cpp", "#5c2699"},
                    {HighlightScope::Meta, "cpp", "#643820"},
                    {HighlightScope::MetaString, "cpp", "#c41a16"},  // .hljs-meta .hljs-string
                    {HighlightScope::MetaKeyword, "cpp", "#aa0d91"}, // a keyword nested in meta
                    {HighlightScope::Meta, "xml", "#c0c0c0"},        // .xml .hljs-meta
                    {HighlightScope::Doctag, "java", "black", nullptr, true},
                    {HighlightScope::Formula, "latex", "black", "#eeeeee", false, true},
                    {HighlightScope::Addition, "diff", "black", "#baeeba"},
                    {HighlightScope::StringSubst, "javascript", "#000000"},
                    {HighlightScope::Params, "", "#5c2699"},
                });
}

TEST(HighlightThemes, AtomOneDarkColoursAsItsStylesheetSays)
{
    expectTheme("atom-one-dark", "#abb2bf", "#282c34",
                {
                    {HighlightScope::Keyword, "", "#c678dd"},
                    {HighlightScope::Comment, "", "#5c6370", nullptr, false, true},
                    {HighlightScope::String, "", "#98c379"},
                    {HighlightScope::Number, "", "#d19a66"},
                    {HighlightScope::BuiltIn, "", "#e6c07b"},
                    {HighlightScope::TitleClass, "", "#e6c07b"},
                    {HighlightScope::TitleFunction, "", "#61aeee"},
                    {HighlightScope::Literal, "", "#56b6c2"},
                    {HighlightScope::TagName, "xml", "#e06c75"},
                    {HighlightScope::Tag, "xml", "#abb2bf"}, // no rule: the text colour
                    {HighlightScope::Link, "markdown", "#61aeee", nullptr, false, false, true},
                    {HighlightScope::Strong, "markdown", "#abb2bf", nullptr, true},
                    {HighlightScope::Meta, "xml", "#61aeee"}, // the xcode-only rule stays there
                });
}

TEST(HighlightThemes, OnlyTheCompiledInThemesExist)
{
    EXPECT_EQ(HighlightTheme::names(), (QStringList{QStringLiteral("xcode"), QStringLiteral("atom-one-dark")}));
    EXPECT_EQ(HighlightTheme::named(u"github"), nullptr);
    EXPECT_EQ(HighlightTheme::named(u"XCODE"), nullptr);
}

TEST(RuleBasedHighlighterTest, FormatsCoverTheTextInTheThemeAndFont)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(13);
    auto highlighter = RuleBasedHighlighter::create(font);
    ASSERT_TRUE(highlighter);
    EXPECT_EQ(highlighter->theme().name(), QStringLiteral("xcode"));
    ASSERT_TRUE(highlighter->setTheme(QStringLiteral("atom-one-dark")));
    EXPECT_FALSE(highlighter->setTheme(QStringLiteral("no-such-theme")));
    EXPECT_EQ(highlighter->theme().name(), QStringLiteral("atom-one-dark"));

    const QString code = QStringLiteral("int x = 42; // c");
    const auto result = highlighter->highlight(code, QStringLiteral("c++"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, code);
    qsizetype covered = 0;
    for (const QTextLayout::FormatRange& range : result->formats) {
        EXPECT_EQ(range.start, covered);
        EXPECT_GT(range.length, 0);
        EXPECT_DOUBLE_EQ(range.format.font().pointSizeF(), 13.0);
        covered = range.start + range.length;
    }
    EXPECT_EQ(covered, code.size());
    EXPECT_EQ(result->formats.first().format.foreground().color(), QColor(u"#d19a66")); // int: type
    EXPECT_EQ(result->formats.last().format.foreground().color(), QColor(u"#5c6370"));  // the comment
    EXPECT_TRUE(result->formats.last().format.font().italic());

    font.setPointSizeF(20);
    highlighter->setCodeFont(font);
    EXPECT_DOUBLE_EQ(highlighter->highlight(code, QStringLiteral("cpp"))->formats.first().format.font().pointSizeF(), 20.0);

    // An unknown language gives nothing; no language guesses, and falls back to plain text.
    EXPECT_FALSE(highlighter->highlight(code, QStringLiteral("klingon")).has_value());
    const auto guessed = highlighter->highlight(QStringLiteral("just words"), std::nullopt);
    ASSERT_TRUE(guessed);
    ASSERT_EQ(guessed->formats.size(), 1);
    EXPECT_EQ(guessed->formats.first().format.foreground().color(), QColor(u"#abb2bf"));
    EXPECT_TRUE(highlighter->highlight(QString(), QStringLiteral("cpp"))->formats.isEmpty());
}
