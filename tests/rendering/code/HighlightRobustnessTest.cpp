// Broken and hostile input: unclosed strings and comments stay where they belong, and every
// scanner stays linear on text built to make a backtracking one explode.
#include "TokenExpectations.h"

#include "rendering/code/CodeLanguage.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmor;
using velmor::testing::ScopeAt;

// Linear scanners finish these inputs well inside the budget; a quadratic one takes minutes.
// Sanitizer builds run several times slower, so they get more room.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLinearBudgetMs = 7500;
#else
constexpr qint64 kLinearBudgetMs = 1500;
#endif

TEST(HighlightRobustness, UnclosedSingleLineStringsEndAtTheLine)
{
    struct Case {
        const char* language;
        const char* code;
        std::vector<ScopeAt> expected;
    };
    const std::vector<Case> cases = {
        {"c", "const char* s = \"open\nint x = 1;\n", {{"\"open", "hljs-string"}, {"int", "hljs-type"}, {"1", "hljs-number"}}},
        {"javascript", "let a = 'open\nlet b = 2;\n", {{"'open", "hljs-string"}, {"let", "hljs-keyword", 1}}},
        {"python", "s = \"open\nx = None\n", {{"\"open", "hljs-string"}, {"None", "hljs-literal"}}},
        {"java", "char c = '\nint y;\n", {{"int", "hljs-type"}}},
        {"sql", "SELECT 'open\nFROM t;\n", {{"FROM", "hljs-keyword"}}},
        {"xml", "<a href=\"open\n<b>text</b>\n", {{"b", "hljs-tag hljs-name"}}},
        {"css", ".a { content: \"open\n}\n.b { }\n", {{".b", "hljs-selector-class"}}},
        {"yaml", "a: \"open\nb: 1\n", {{"b", "hljs-attr"}, {"1", "hljs-number"}}},
        {"javascript", "x = /not closed\nlet z = 1;\n", {{"let", "hljs-keyword"}, {"/not", ""}}},
        {"markdown", "some `open code\n# Heading\n", {{"# Heading", "hljs-section"}, {"`open", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        velmor::testing::expectScopes(QString::fromUtf8(c.language), QString::fromUtf8(c.code), c.expected);
    }
}

TEST(HighlightRobustness, UnclosedBlocksRunToTheEndOfTheTextAndNoFurther)
{
    // An unclosed block comment, multi-line string or heredoc is the rest of the text, as an
    // editor shows it: one token that ends exactly at the end.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"c", "int x; /* never closed\nint y;\n", "hljs-comment"},
        {"rust", "let s = 1; /* outer /* inner */ still open\n", "hljs-comment"},
        {"python", "x = 1\n\"\"\"never closed\ndef f(): pass\n", "hljs-string"},
        {"xml", "<p>a</p><!-- never closed <b>\n", "hljs-comment"},
        {"bash", "cat <<EOF\nline\n", "hljs-string"},
        {"lua", "x = 1 --[[ never closed\n", "hljs-comment"},
        {"cpp", "auto s = R\"d(never closed\n", "hljs-string"},
    };
    for (const auto& [language, code, scope] : cases) {
        SCOPED_TRACE(language);
        const QString text = QString::fromUtf8(code);
        const std::vector<HighlightToken> tokens = CodeLanguage::find(QString::fromUtf8(language))->tokenize(text);
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().start + tokens.back().length, text.size());
        EXPECT_EQ(highlightScopeName(tokens.back().scope).toStdString(), scope);
    }
}

TEST(HighlightRobustness, HostileInputStaysLinear)
{
    // Each pattern repeated to ~200,000 characters on one line (and once with line breaks). A
    // scanner that rescans to the line's end per character takes minutes here, a linear one
    // milliseconds; the bound leaves room for a slow machine.
    const std::vector<std::pair<const char*, const char*>> patterns = {
        {"javascript", "/"},  {"javascript", "a=/["},  {"javascript", "`${"}, {"ruby", "\"#{"},
        {"python", "f'{"},    {"cpp", "R\"x"},          {"c", "#include \"" }, {"rust", "'a"},
        {"markdown", "*"},    {"markdown", "[a]("},     {"markdown", "`"},   {"markdown", "<http://"},
        {"markdown", "_x"},   {"xml", "<a b=\""},       {"xml", "&"},        {"css", "a:not("},
        {"css", "{x:"},       {"yaml", "a: \""},        {"ini", "a = \"" },  {"latex", "$"},
        {"bash", "<<E\n"},    {"bash", "${"},           {"go", "func ("},    {"kotlin", "\"$"},
        {"swift", "#"},       {"lua", "[="},            {"sql", "'"},        {"powershell", "-"},
    };
    for (const auto& [language, pattern] : patterns) {
        const QString unit = QString::fromUtf8(pattern);
        QString line;
        while (line.size() < 200'000)
            line += unit;
        QString lines;
        while (lines.size() < 200'000)
            lines += unit + u'\n';
        const CodeLanguage* lang = CodeLanguage::find(QString::fromUtf8(language));
        ASSERT_NE(lang, nullptr);
        for (const QString& text : {line, lines}) {
            QElapsedTimer timer;
            timer.start();
            const std::vector<HighlightToken> tokens = lang->tokenize(text);
            EXPECT_LT(timer.elapsed(), kLinearBudgetMs) << language << " over '" << pattern << "'";
            velmor::testing::expectWellFormed(tokens, text.size());
        }
    }
}

TEST(HighlightRobustness, OddCharactersNeverSplitASurrogatePair)
{
    // Identifiers and strings with characters beyond the BMP: a token boundary never falls
    // between the two halves of a pair.
    const QString code = QStringLiteral("let 😀x = \"a😀\"; // 😀\nfn 𝒇() {}\n");
    for (const CodeLanguage& language : CodeLanguage::all()) {
        const std::vector<HighlightToken> tokens = language.tokenize(code);
        velmor::testing::expectWellFormed(tokens, code.size());
        for (const HighlightToken& token : tokens) {
            EXPECT_FALSE(code[token.start].isLowSurrogate()) << language.name().toStdString();
            const qsizetype end = token.start + token.length;
            EXPECT_FALSE(end < code.size() && code[end].isLowSurrogate()) << language.name().toStdString();
        }
    }
}
