// The message-view Markdown split of a 30,000-character reply with headings, lists, tables,
// code and 40 formulas (formula images cached by a fast fake renderer). The floor is
// cmark-gfm's own parse of the same text with the same extensions and options; the split
// should stay within 2x of it (the interleaved benchmark times both in every iteration, the
// steadiest comparison on a busy machine). The growing-reply benchmarks publish the reply in 200 steps:
// whole splits cost O(reply) per step, the incremental splitter O(new text).
#include "rendering/markdown/IncrementalMarkdownSplitter.h"
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <QGuiApplication>
#include <QHash>

#include "support/CmarkFloor.h"
#include "support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <chrono>
#include <cstdio>

using namespace velmor;

namespace {

constexpr int kSteps = 200;

class FastFormulas : public FormulaRendering {
public:
    std::shared_ptr<const FormulaImage> renderBlock(const QString& text, std::optional<qreal> width, const FormulaStyle& style) override
    {
        return lookup(QStringLiteral("b|") + text + QLatin1Char('|') + QString::number(width.value_or(-1)) + QLatin1Char('|')
                      + QString::number(style.fontSize));
    }
    std::shared_ptr<const FormulaImage> renderInline(const QString& source, const FormulaStyle& style) override
    {
        return lookup(QStringLiteral("i|") + source + QLatin1Char('|') + QString::number(style.fontSize));
    }

private:
    std::shared_ptr<const FormulaImage> lookup(const QString& key)
    {
        auto& slot = m_cache[key];
        if (!slot) {
            auto image = std::make_shared<FormulaImage>();
            image->image = QImage(QSize(24, 12), QImage::Format_ARGB32_Premultiplied);
            image->bounds = QRectF(0, -3, 24, 12);
            slot = image;
        }
        return slot;
    }
    QHash<QString, std::shared_ptr<const FormulaImage>> m_cache;
};

QString makeReply()
{
    QString reply;
    int formulas = 0;
    for (int section = 0; reply.size() < 30'000; ++section) {
        reply += QStringLiteral("## Section %1: results and *notes*\n\n").arg(section);
        reply += QStringLiteral("The measured value is $x_{%1} = \\frac{a}{b}$ and the error term \\(\\epsilon_%1\\) stays small, "
                                "as **expected** from the [model](https://example.com/model/%1). See https://example.com/ref/%1 "
                                "for the \"full\" derivation -- it's long...\n\n")
                     .arg(section);
        formulas += 2;
        if (section % 3 == 0) {
            reply += QStringLiteral("$$\n\\sum_{i=0}^{%1} i^2 = \\frac{n(n+1)(2n+1)}{6}\n$$\n\n").arg(section);
            ++formulas;
        }
        reply += QStringLiteral("- First point with `inline code` and more words to read\n"
                                "- Second point: a titled item\n"
                                "  1. nested one\n  2. nested two\n\n");
        reply += QStringLiteral("| Month | Sales | Note |\n|:--|--:|---|\n| Jan | 10 | first |\n| Feb | 12.5 | second |\n| Mar | -3 | third |\n\n");
        reply += QStringLiteral("```python\ndef f(x):\n    return x * %1  # compute\n\nprint(f(2))\n```\n\n").arg(section);
        reply += QStringLiteral("Some closing prose for this section, with a little more text so that it reads like a "
                                "real reply and not like a benchmark fixture.\n\n");
    }
    (void)formulas;
    return reply;
}

const QString& reply()
{
    static const QString text = makeReply();
    return text;
}

MarkdownRenderContext& context()
{
    static FastFormulas formulas;
    static MarkdownRenderContext ctx{MarkdownTextStyle::fromApplication(), &formulas};
    return ctx;
}

void BM_CmarkParseFloor(benchmark::State& state)
{
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state)
        bench::cmarkParse(reply().toUtf8()); // the split starts from a QString too
    state.SetBytesProcessed(state.iterations() * reply().size());
}
BENCHMARK(BM_CmarkParseFloor)->Unit(benchmark::kMicrosecond);

void BM_Split(benchmark::State& state)
{
    MarkdownSplitterMacNS::split(reply(), 600, true, context()); // warm the formula cache
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownSplitterMacNS::split(reply(), 600, true, context()));
    state.SetBytesProcessed(state.iterations() * reply().size());
}
BENCHMARK(BM_Split)->Unit(benchmark::kMicrosecond);

// The floor and the split, one after the other in every iteration, so that both see the
// same machine (other processes, clock changes): the counter is the ratio of their sums.
void BM_SplitAgainstFloorInterleaved(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    MarkdownSplitterMacNS::split(reply(), 600, true, context());
    Clock::duration floor{}, split{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bench::cmarkParse(reply().toUtf8());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(MarkdownSplitterMacNS::split(reply(), 600, true, context()));
        const auto t2 = Clock::now();
        floor += t1 - t0;
        split += t2 - t1;
    }
    state.counters["split_per_floor"] = double(split.count()) / double(std::max<Clock::rep>(floor.count(), 1));
}
BENCHMARK(BM_SplitAgainstFloorInterleaved)->Unit(benchmark::kMicrosecond);

QStringList growingPrefixes()
{
    QStringList prefixes;
    for (int step = 1; step <= kSteps; ++step)
        prefixes << reply().left(reply().size() * step / kSteps);
    return prefixes;
}

void BM_GrowingReplyWholeSplits(benchmark::State& state)
{
    const QStringList prefixes = growingPrefixes();
    for (auto _ : state)
        for (const QString& prefix : prefixes)
            benchmark::DoNotOptimize(MarkdownSplitterMacNS::split(prefix, 600, true, context()));
}
BENCHMARK(BM_GrowingReplyWholeSplits)->Unit(benchmark::kMillisecond);

void BM_GrowingReplyIncremental(benchmark::State& state)
{
    const QStringList prefixes = growingPrefixes();
    for (auto _ : state) {
        IncrementalMarkdownSplitter splitter(600, true, context());
        for (const QString& prefix : prefixes)
            benchmark::DoNotOptimize(splitter.update(prefix));
    }
}
BENCHMARK(BM_GrowingReplyIncremental)->Unit(benchmark::kMillisecond);

class RatioReporter : public velmor::bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("reply: %lld characters\n", (long long)reply().size());
        if (const double interleaved = counter("BM_SplitAgainstFloorInterleaved", "split_per_floor"); interleaved > 0)
            std::printf("split / cmark-gfm parse floor, interleaved: %.2fx (target: at most 2x)\n", interleaved);
        std::printf("split / cmark-gfm parse floor: %.2fx (target: at most 2x)\n", ratio("BM_Split", "BM_CmarkParseFloor"));
        std::printf("growing reply, %d publications: whole splits cost %.1fx one split, incremental %.1fx one split\n", kSteps,
                    ratio("BM_GrowingReplyWholeSplits", "BM_Split"), ratio("BM_GrowingReplyIncremental", "BM_Split"));
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
