#include "rendering/math/FormulaImageRenderer.h"
#include "rendering/math/MathJaxTypesetter.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace velmor {
namespace {

// One engine for the whole program: loading the script is the slow part.
MathJaxTypesetter& engine()
{
    static MathJaxTypesetter typesetter;
    return typesetter;
}

FormulaTypesetRequest requestFor(const QString& formula, qreal dpr = 2)
{
    FormulaTypesetRequest request;
    request.formula = formula;
    request.fontSize = 20;
    request.color = QColor(200, 0, 0);
    request.devicePixelRatio = dpr;
    return request;
}

// Counts the pixels the formula was drawn with, and checks they carry the requested colour.
int inkPixels(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (pixel.alpha() < 200)
                continue;
            ++ink;
            EXPECT_GT(pixel.red(), 150);
            EXPECT_LT(pixel.green(), 40);
        }
    }
    return ink;
}

TEST(MathJaxTypesetter, RealFormulasBecomeImagesWithTheirBaseline)
{
    struct Case {
        const char* formula;
        qreal minimumDescent; // in ems: how far the formula must reach below the baseline
    };
    const Case cases[] = {
        {"\\frac{a}{b}", 0.2},
        {"\\sum_{i=1}^{n} i^2", 0.2},
        {"\\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}", 0.5},
        {"\\begin{align} a &= b + c \\\\ d &= e \\end{align}", 0.5},
        {"\\begin{aligned} a &= b \\end{aligned}", 0},
        {"x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const FormulaTypesetRequest request = requestFor(QString::fromUtf8(c.formula));
        const TypesetFormula formula = engine().typeset(request);
        ASSERT_FALSE(formula.image.isNull());
        EXPECT_EQ(formula.image.devicePixelRatio(), 2);
        EXPECT_GT(formula.ascent, 0);
        EXPECT_GE(formula.descent, request.fontSize * c.minimumDescent);
        EXPECT_LT(formula.descent, formula.ascent + request.fontSize); // a sane split, not all below
        EXPECT_NEAR(formula.size().height(), formula.ascent + formula.descent, 1e-6);
        EXPECT_GT(formula.size().width(), request.fontSize * 0.3);
        EXPECT_GT(inkPixels(formula.image), 20);
    }

    // The same formula on a denser screen: the same size, twice the pixels; and the inset
    // adds a margin on every side.
    FormulaTypesetRequest plain = requestFor(QStringLiteral("\\frac{a}{b}"), 1);
    const TypesetFormula one = engine().typeset(plain);
    const TypesetFormula two = engine().typeset(requestFor(QStringLiteral("\\frac{a}{b}"), 2));
    EXPECT_NEAR(one.size().width(), two.size().width(), 1);
    EXPECT_NEAR(one.descent, two.descent, 1e-6);
    plain.inset = 4;
    const TypesetFormula framed = engine().typeset(plain);
    EXPECT_NEAR(framed.size().height(), one.size().height() + 8, 1);
    EXPECT_NEAR(framed.descent, one.descent, 1e-6);
}

TEST(MathJaxTypesetter, FaultsThrowInsteadOfDrawingErrorText)
{
    const QString faulty[] = {
        QStringLiteral("\\foo{x}"),
        QStringLiteral("\\frac{a}{"),
        QStringLiteral("\\begin{foo} x \\end{foo}"),
        QStringLiteral("a}"),
        QStringLiteral("\\def\\a{\\a\\a}\\a"), // runaway definition
        QStringLiteral("\\rule{1000em}{1000em}"),   // an image of gigabytes
        QStringLiteral("   "),
        QStringLiteral("x+").repeated(MathJaxTypesetter::maxFormulaLength),
    };
    for (const QString& formula : faulty) {
        SCOPED_TRACE(formula.left(40).toStdString());
        EXPECT_THROW(engine().typeset(requestFor(formula)), FormulaTypesetError);
    }
    // The engine still works after every one of them.
    EXPECT_NO_THROW(engine().typeset(requestFor(QStringLiteral("x^2"))));
}

TEST(MathJaxTypesetter, DefinitionsStayInsideTheirFormula)
{
    EXPECT_NO_THROW(engine().typeset(requestFor(QStringLiteral("\\newcommand{\\half}{\\frac12} \\half"))));
    EXPECT_THROW(engine().typeset(requestFor(QStringLiteral("\\half"))), FormulaTypesetError);
}

TEST(MathJaxTypesetter, ARunawayFormulaIsStopped)
{
    MathJaxTypesetter hurried(MathJaxTypesetter::defaultScriptPath(), std::chrono::milliseconds(1));
    hurried.prepare();
    QString big = QStringLiteral("\\begin{matrix}");
    for (int row = 0; row < 25; ++row)
        big += QStringLiteral("\\frac{a}{b}&").repeated(25) + QStringLiteral("x\\\\");
    big += QStringLiteral("\\end{matrix}");
    try {
        hurried.typeset(requestFor(big));
        FAIL() << "a 25 by 25 matrix typeset within a millisecond";
    } catch (const FormulaTypesetError& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("typesetting took too long"));
    }
    EXPECT_THROW(hurried.typeset(requestFor(big)), FormulaTypesetError);
}

TEST(MathJaxTypesetter, AMissingScriptFailsEveryFormula)
{
    MathJaxTypesetter broken(QStringLiteral(":/velmor/math/no-such-script.js"));
    EXPECT_THROW(broken.prepare(), FormulaTypesetError);
    EXPECT_TRUE(broken.isReady()); // fails at once from now on, without loading again
    EXPECT_THROW(broken.typeset(requestFor(QStringLiteral("x"))), FormulaTypesetError);
}

TEST(MathJaxTypesetter, WarmUpLoadsTheEngineAndTheSharedRendererDrawsThroughIt)
{
    FormulaImageRenderer renderer(std::make_shared<MathJaxTypesetter>());
    EXPECT_FALSE(renderer.typesetter().isReady());
    const auto warmUp = renderer.warmUp();
    EXPECT_TRUE(renderer.typesetter().isReady());
    QElapsedTimer clock;
    clock.start();
    FormulaAppearance appearance;
    appearance.devicePixelRatio = 2;
    const FormulaRenderResult block = renderer.renderBlock(QStringLiteral("$$\\int_0^1 x^2\\,dx = \\frac13$$"), 300,
                                                           appearance);
    const qint64 firstFormula = clock.elapsed();
    std::cout << "[ timing   ] warm-up " << warmUp.count() << " ms, next formula " << firstFormula << " ms\n";
    ASSERT_TRUE(block.isRendered());
    EXPECT_LT(block.payload->bounds.y(), -4); // the baseline sits above the lower inset
    EXPECT_GT(block.payload->bounds.height(), 15);

    const FormulaRenderResult unknown = renderer.renderInline(QStringLiteral("$\\foo{x}$"), appearance);
    EXPECT_EQ(unknown.status, FormulaRenderStatus::failed);
}

} // namespace
} // namespace velmor
