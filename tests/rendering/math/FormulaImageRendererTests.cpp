#include "rendering/math/FormulaImageRenderer.h"
#include "rendering/math/FormulaSplitRendering.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace velmor {
namespace {

// Draws every formula as a box of known size: 10 pixels per character wide, ascent 12 and
// descent 3 plus the inset, and fails on any formula containing "\bad".
class FakeTypesetter final : public FormulaTypesetter {
public:
    bool ready = true;
    int delayMs = 0;
    QStringList typeset_;
    int prepared = 0;

    bool isReady() const override { return ready; }
    void prepare() override
    {
        ++prepared;
        ready = true;
    }
    TypesetFormula typeset(const FormulaTypesetRequest& request) override
    {
        typeset_.append(request.formula);
        if (delayMs > 0)
            QThread::msleep(delayMs);
        if (request.formula.contains(QStringLiteral("\\bad")))
            throw FormulaTypesetError(QStringLiteral("Undefined control sequence \\bad"));
        const qreal width = 10 * request.formula.size() + 2 * request.inset;
        const qreal height = 15 + 2 * request.inset;
        QImage image(int(std::ceil(width * request.devicePixelRatio)), int(std::ceil(height * request.devicePixelRatio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(request.devicePixelRatio);
        image.fill(request.color);
        return {image, 12, 3};
    }
};

class FormulaImageRendererTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeTypesetter> fake = std::make_shared<FakeTypesetter>();
    FormulaImageRenderer renderer{fake};
    FormulaAppearance appearance;
};

QString blockOf(int n)
{
    return QStringLiteral("$$x_{%1}$$").arg(n);
}

QString inlineOf(int n)
{
    return QStringLiteral("$y_{%1}$").arg(n);
}

TEST_F(FormulaImageRendererTest, BlockBoundsPutTheBaselineOnTheTextAndShrinkToTheColumn)
{
    // 58 characters: an image 588 wide (580 + insets of 4), 23 high.
    const QString wide = QStringLiteral("$$") + QString(58, u'w') + QStringLiteral("$$");
    const FormulaRenderResult scaled = renderer.renderBlock(wide, 300, appearance);
    ASSERT_TRUE(scaled.isRendered());
    const qreal scale = 292.0 / 588.0;
    EXPECT_DOUBLE_EQ(scaled.payload->bounds.x(), 0);
    EXPECT_DOUBLE_EQ(scaled.payload->bounds.y(), -(scale * (3 + 4)));
    EXPECT_DOUBLE_EQ(scaled.payload->bounds.width(), 292);
    EXPECT_DOUBLE_EQ(scaled.payload->bounds.height(), std::ceil(23 * scale));

    // Narrower than the column: never enlarged.
    const FormulaRenderResult narrow = renderer.renderBlock(QStringLiteral("$$ab$$"), 300, appearance);
    ASSERT_TRUE(narrow.isRendered());
    EXPECT_EQ(narrow.payload->bounds, QRectF(0, -7, 28, 23));

    // Inline: never scaled, one pixel of inset.
    const FormulaRenderResult inlineFormula = renderer.renderInline(QStringLiteral("$ab$"), appearance);
    ASSERT_TRUE(inlineFormula.isRendered());
    EXPECT_EQ(inlineFormula.payload->bounds, QRectF(0, -4, 22, 17));
}

TEST_F(FormulaImageRendererTest, WidthPartOfTheBlockKey)
{
    const std::pair<std::optional<qreal>, const char*> widths[] = {
        {300, "292.00"}, {8.5, "1.00"}, {std::nullopt, "unbounded"},
        {std::numeric_limits<qreal>::infinity(), "unbounded"}, {0, "unbounded"}, {-20, "unbounded"},
    };
    for (const auto& [width, part] : widths) {
        const QString key = FormulaImageRenderer::blockCacheKey(QStringLiteral("x"), 15, Qt::black,
                                                                FormulaImageRenderer::maximumBlockWidth(width), 1);
        EXPECT_EQ(key.split(u'|').at(3), QString::fromUtf8(part)) << (width ? *width : -1);
        EXPECT_EQ(key.split(u'|').at(1), QStringLiteral("15.00"));
    }
    // A narrower column gets an entry of its own.
    renderer.renderBlock(blockOf(1), 300, appearance);
    renderer.renderBlock(blockOf(1), 200, appearance);
    renderer.renderBlock(blockOf(1), 300, appearance);
    EXPECT_EQ(fake->typeset_.size(), 2);
}

TEST_F(FormulaImageRendererTest, WhatReachesTheTypesetter)
{
    appearance.fontSize = 5; // below the floor of 8
    renderer.renderBlock(QStringLiteral("$$\na\\\\\nb、c，d\n$$"), std::nullopt, appearance);
    renderer.renderInline(QStringLiteral("\\(a\\\\b、c\\)"), appearance);
    EXPECT_EQ(fake->typeset_, (QStringList{QStringLiteral("\na \\\\\nb,c,d\n"), QStringLiteral("a\\\\b,c")}));

    // Both comma forms share one entry with the plain comma.
    renderer.renderInline(QStringLiteral("$f(a，b)$"), appearance);
    renderer.renderInline(QStringLiteral("$f(a,b)$"), appearance);
    renderer.renderInline(QStringLiteral("$f(a、b)$"), appearance);
    EXPECT_EQ(fake->typeset_.size(), 3);
    EXPECT_EQ(renderer.inlineCache().keys().front(), QStringLiteral("f(a,b)|8.0|4278190080|1.0"));
}

TEST_F(FormulaImageRendererTest, FailuresShowTheSourceAndAreTriedAgain)
{
    // No formula at all: the typesetter is not asked.
    for (const char* block : {"$$  $$", "$$\n$$", "plain text"})
        EXPECT_EQ(renderer.renderBlock(QString::fromUtf8(block), 300, appearance).status, FormulaRenderStatus::failed);
    EXPECT_EQ(renderer.renderInline(QStringLiteral("$$x$$"), appearance).status, FormulaRenderStatus::failed);
    EXPECT_TRUE(fake->typeset_.isEmpty());

    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(renderer.renderBlock(QStringLiteral("$$\\bad{x}$$"), 300, appearance).status,
                  FormulaRenderStatus::failed);
        EXPECT_EQ(renderer.renderInline(QStringLiteral("$\\bad$"), appearance).status, FormulaRenderStatus::failed);
        EXPECT_EQ(fake->typeset_.size(), 2 * round);
    }
    EXPECT_EQ(renderer.blockCache().count(), 0);
    EXPECT_EQ(renderer.inlineCache().count(), 0);
}

TEST_F(FormulaImageRendererTest, CachesKeepTheirLimitsAndDropTheLeastRecentlyUsed)
{
    struct CacheCase {
        const char* name;
        int limit;
        std::function<FormulaRenderResult(int)> render;
        std::function<const FormulaImageCache&()> cache;
    };
    const CacheCase cases[] = {
        {"block", FormulaImageRenderer::blockCacheLimit,
         [&](int n) { return renderer.renderBlock(blockOf(n), 500, appearance); },
         [&]() -> const FormulaImageCache& { return renderer.blockCache(); }},
        {"inline", FormulaImageRenderer::inlineCacheLimit,
         [&](int n) { return renderer.renderInline(inlineOf(n), appearance); },
         [&]() -> const FormulaImageCache& { return renderer.inlineCache(); }},
    };
    EXPECT_EQ(FormulaImageRenderer::blockCacheLimit, 48);
    EXPECT_EQ(FormulaImageRenderer::inlineCacheLimit, 160);
    for (const CacheCase& c : cases) {
        fake->typeset_.clear();
        for (int n = 0; n < c.limit; ++n)
            ASSERT_TRUE(c.render(n).isRendered()) << c.name;
        EXPECT_EQ(c.cache().count(), c.limit) << c.name;

        // Using formula 0 again makes formula 1 the oldest; one more formula pushes it out.
        const auto first = c.render(0);
        c.render(c.limit);
        EXPECT_EQ(c.cache().count(), c.limit) << c.name;
        EXPECT_EQ(fake->typeset_.size(), c.limit + 1) << c.name;

        EXPECT_EQ(c.render(0).payload, first.payload) << c.name; // still cached, same image
        EXPECT_EQ(fake->typeset_.size(), c.limit + 1) << c.name;
        c.render(1); // evicted: typeset again
        EXPECT_EQ(fake->typeset_.size(), c.limit + 2) << c.name;
        EXPECT_EQ(c.cache().count(), c.limit) << c.name;
    }
}

TEST_F(FormulaImageRendererTest, ABudgetLeavesTheRestForIdleTime)
{
    fake->delayMs = 15;
    QSignalSpy finished(&renderer, &FormulaImageRenderer::pendingFormulasRendered);
    const QStringList sources = {inlineOf(0), inlineOf(1), inlineOf(2), inlineOf(3), inlineOf(4), inlineOf(5)};

    FormulaRenderBudget budget(std::chrono::milliseconds(20));
    int rendered = 0;
    int pending = 0;
    for (const QString& source : sources) {
        const FormulaRenderResult result = renderer.renderInline(source, appearance, &budget);
        rendered += result.isRendered();
        pending += result.status == FormulaRenderStatus::pending;
    }
    // A pending block formula and a repeat of a pending formula join the same queue once.
    EXPECT_EQ(renderer.renderBlock(blockOf(0), 300, appearance, &budget).status, FormulaRenderStatus::pending);
    EXPECT_EQ(renderer.renderInline(sources.last(), appearance, &budget).status, FormulaRenderStatus::pending);
    EXPECT_GE(rendered, 1);
    EXPECT_GE(pending, 2);
    EXPECT_EQ(rendered + pending, sources.size());
    EXPECT_EQ(renderer.pendingCount(), pending + 1);
    EXPECT_EQ(finished.count(), 0);

    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(renderer.pendingCount(), 0);
    EXPECT_EQ(fake->typeset_.size(), sources.size() + 1);

    // The next split finds every image cached, even with its budget spent.
    FormulaRenderBudget spent(std::chrono::milliseconds(0));
    for (const QString& source : sources)
        EXPECT_TRUE(renderer.renderInline(source, appearance, &spent).isRendered()) << source.toStdString();
    EXPECT_TRUE(renderer.renderBlock(blockOf(0), 300, appearance, &spent).isRendered());
    EXPECT_EQ(fake->typeset_.size(), sources.size() + 1);
}

TEST_F(FormulaImageRendererTest, BeforeWarmUpABudgetedSplitLeavesLoadingToIdleTime)
{
    fake->ready = false;
    QSignalSpy finished(&renderer, &FormulaImageRenderer::pendingFormulasRendered);
    FormulaRenderBudget budget(std::chrono::milliseconds(1000));
    EXPECT_EQ(renderer.renderInline(inlineOf(0), appearance, &budget).status, FormulaRenderStatus::pending);
    EXPECT_EQ(renderer.renderInline(QStringLiteral("$\\bad$"), appearance, &budget).status,
              FormulaRenderStatus::pending);
    EXPECT_EQ(fake->prepared, 0);

    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(fake->prepared, 1);
    EXPECT_TRUE(renderer.renderInline(inlineOf(0), appearance, &budget).isRendered());

    // The formula that failed in idle time reports that failure once, so the split that
    // follows the signal does not queue it again; the render after that tries afresh.
    const int typesetSoFar = fake->typeset_.size();
    EXPECT_EQ(renderer.renderInline(QStringLiteral("$\\bad$"), appearance, &budget).status,
              FormulaRenderStatus::failed);
    EXPECT_EQ(fake->typeset_.size(), typesetSoFar);
    EXPECT_EQ(renderer.renderInline(QStringLiteral("$\\bad$"), appearance).status, FormulaRenderStatus::failed);
    EXPECT_EQ(fake->typeset_.size(), typesetSoFar + 1);
}

TEST_F(FormulaImageRendererTest, ASplitSeesImagesOrSourcesAndLearnsWhatIsPending)
{
    fake->delayMs = 15;
    QSignalSpy finished(&renderer, &FormulaImageRenderer::pendingFormulasRendered);
    const FormulaStyle style{15, Qt::darkBlue};
    std::vector<std::shared_ptr<const FormulaImage>> firstImages;
    {
        FormulaSplitRendering split(renderer, 2, std::chrono::milliseconds(10));
        firstImages.push_back(split.renderBlock(blockOf(0), 300, style));
        for (int n = 0; n < 4; ++n)
            firstImages.push_back(split.renderInline(inlineOf(n), style));
        EXPECT_NE(firstImages.front(), nullptr);
        EXPECT_EQ(firstImages.back(), nullptr); // its source is shown for now
        EXPECT_TRUE(split.leftPending());
        EXPECT_EQ(split.pendingCount(), int(std::count(firstImages.begin(), firstImages.end(), nullptr)));
    }
    ASSERT_TRUE(finished.wait(5000));

    FormulaSplitRendering again(renderer, 2, std::chrono::milliseconds(0));
    const auto block = again.renderBlock(blockOf(0), 300, style);
    EXPECT_EQ(block, firstImages.front()); // the very image the first split got
    EXPECT_EQ(block->image.devicePixelRatio(), 2);
    for (int n = 0; n < 4; ++n)
        EXPECT_NE(again.renderInline(inlineOf(n), style), nullptr);
    EXPECT_FALSE(again.leftPending());

    FormulaSplitRendering unbudgeted(renderer, 2);
    EXPECT_EQ(unbudgeted.renderInline(QStringLiteral("$\\bad$"), style), nullptr);
    EXPECT_FALSE(unbudgeted.leftPending()); // a failure is not pending
}

TEST_F(FormulaImageRendererTest, AnotherThreadGetsTheSourceNotTheEngine)
{
    FormulaRenderStatus status = FormulaRenderStatus::rendered;
    std::thread([&] { status = renderer.renderInline(QStringLiteral("$x$"), appearance).status; }).join();
    EXPECT_EQ(status, FormulaRenderStatus::failed);
    EXPECT_TRUE(fake->typeset_.isEmpty());
}

TEST_F(FormulaImageRendererTest, ThePixelRatioIsPartOfTheImage)
{
    FormulaAppearance sharp = appearance;
    sharp.devicePixelRatio = 2;
    const auto plain = renderer.renderInline(QStringLiteral("$ab$"), appearance);
    const auto retina = renderer.renderInline(QStringLiteral("$ab$"), sharp);
    ASSERT_TRUE(plain.isRendered() && retina.isRendered());
    EXPECT_NE(plain.payload, retina.payload);
    EXPECT_EQ(retina.payload->image.devicePixelRatio(), 2);
    EXPECT_EQ(retina.payload->bounds, plain.payload->bounds);
}

} // namespace
} // namespace velmor
