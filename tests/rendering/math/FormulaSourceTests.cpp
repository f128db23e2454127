#include "rendering/math/FormulaSource.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

struct ExtractCase {
    const char* input;
    std::optional<const char*> formula;
};

TEST(FormulaSource, FindsTheDisplayFormulaOfABlock)
{
    const ExtractCase cases[] = {
        {"$$\\frac{a}{b}$$", "\\frac{a}{b}"},
        {"  $$ x + y $$\n", " x + y "},          // trimmed outside, untrimmed inside
        {"\\[a^2\\]", "a^2"},
        {"\\begin{aligned} a &= b \\end{aligned}", "\\begin{aligned} a &= b \\end{aligned}"},
        {"$$\na + b\n$$", "\na + b\n"},
        {"$$  $$", std::nullopt},
        {"$$\n$$", std::nullopt},
        {"$$$", std::nullopt},
        {"\\[ \\]", std::nullopt},
        {"", std::nullopt},
        {"x + y", std::nullopt},
        {"$$x$", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = FormulaSource::extractDisplayFormula(QString::fromUtf8(c.input));
        if (c.formula)
            EXPECT_EQ(found, std::optional(QString::fromUtf8(*c.formula))) << c.input;
        else
            EXPECT_FALSE(found.has_value()) << c.input;
    }
}

TEST(FormulaSource, FindsTheFormulaOfAnInlineSource)
{
    const ExtractCase cases[] = {
        {"$x^2$", "x^2"},
        {"\\(a+b\\)", "a+b"},
        {" $ x $ ", " x "},
        {"$$x$$", std::nullopt},
        {"$ $", std::nullopt},
        {"$$", std::nullopt},
        {"\\(\\)", std::nullopt},
        {"\\(  \\)", std::nullopt},
        {"x", std::nullopt},
        {"$x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = FormulaSource::extractInlineFormula(QString::fromUtf8(c.input));
        if (c.formula)
            EXPECT_EQ(found, std::optional(QString::fromUtf8(*c.formula))) << c.input;
        else
            EXPECT_FALSE(found.has_value()) << c.input;
    }
}

TEST(FormulaSource, SpacesLineBreaksAndWideCommas)
{
    const std::pair<const char*, const char*> lines[] = {
        {"a\\\\", "a \\\\"},
        {"x^2\\\\  ", "x^2 \\\\  "},
        {"a \\\\", "a \\\\"},
        {"\\\\\\", "\\\\\\"},
        {"\\\\", "\\\\"},
        {"a\\\\b", "a\\\\b"},
    };
    for (const auto& [line, padded] : lines)
        EXPECT_EQ(FormulaSource::padTrailingLaTeXLineBreak(QString::fromUtf8(line)), QString::fromUtf8(padded)) << line;
    EXPECT_EQ(FormulaSource::padLaTeXLineBreaks(QStringLiteral("a\\\\\nb\\\\\nc")), QStringLiteral("a \\\\\nb \\\\\nc"));
    EXPECT_EQ(FormulaSource::replaceWideCommas(QStringLiteral("f(a、b，c)")), QStringLiteral("f(a,b,c)"));
}

} // namespace
} // namespace velmor
