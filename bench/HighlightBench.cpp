// Code highlighting: 20 KB of C++ through the rule-based highlighter (scan plus formats, what a
// cache miss of the highlight service costs off the GUI thread), next to the floor of the
// Markdown path: cmark-gfm parsing a 30,000-character reply with its extensions attached.
// Highlighting a reply's code block should stay a small fraction of parsing the reply itself.
#include "rendering/code/CodeLanguage.h"
#include "rendering/code/RuleBasedHighlighter.h"
#include "rendering/code/SyntaxHighlightService.h"

#include <QCoro/QCoroTask>
#include <QFontDatabase>
#include <QGuiApplication>

#include "support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include "support/CmarkFloor.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <chrono>
#include <cstdio>

using namespace velmor;

namespace {

QString cppSource()
{
    static const QString source = [] {
        const QString unit = QStringLiteral(R"(#include <vector>
#include "widget/Layout.h"

namespace app {

/** Lays out rows; see @ref Layout. */
template <typename T>
class RowLayout final : public Layout {
public:
    explicit RowLayout(std::vector<T> items) : m_items(std::move(items)) {}

    int measure(const Size& bounds, double scale = 1.5e0) const override
    {
        int total = 0; // running width
        for (const T& item : m_items) {
            if (item.hidden() || item.width() > bounds.width * 0x10)
                continue;
            total += static_cast<int>(item.width() * scale) + 8'000;
        }
        const char* label = "rows: \"%d\"\n";
        std::printf(label, total);
        return total > 0 ? total : -1;
    }

private:
    std::vector<T> m_items; /* never empty
                               after setup */
};

} // namespace app
)");
        QString text;
        while (text.size() < 20'000)
            text += unit;
        return text.left(20'000);
    }();
    return source;
}

QByteArray markdownReply()
{
    static const QByteArray reply = [] {
        const QByteArray unit = R"(## Step %1: setting it up

Here is **what to do** next, with *emphasis*, `inline code`, a [link](https://example.com/docs) and
some ~~struck~~ words. The paragraph goes on for a while so that the parser has real prose to
chew through, the way an assistant's reply usually reads.

- first point with `code`
- second point
  1. nested ordered item
  2. another one
- [ ] a task

| Column | Value | Notes |
| ------ | ----: | ----- |
| alpha  | 1.5   | fine  |
| beta   | 2     | *ok*  |

```cpp
int main() { return 0; }
```

> A quote with **bold** text.

)";
        QByteArray text;
        for (int k = 1; text.size() < 30'000; ++k)
            text += QByteArray(unit).replace("%1", QByteArray::number(k));
        return text.left(30'000);
    }();
    return reply;
}

void BM_FloorCmarkParse30K(benchmark::State& state)
{
    const QByteArray text = markdownReply();
    for (auto _ : state)
        bench::cmarkParse(text);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_FloorCmarkParse30K)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// cmark_parse_document alone, without extensions: the plainest floor.
void BM_FloorCmarkParseDocument30K(benchmark::State& state)
{
    const QByteArray text = markdownReply();
    for (auto _ : state) {
        cmark_node* document = cmark_parse_document(text.constData(), size_t(text.size()), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_FloorCmarkParseDocument30K)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TokenizeCpp20K(benchmark::State& state)
{
    const QString code = cppSource();
    const CodeLanguage* cpp = CodeLanguage::find(u"cpp");
    size_t tokens = 0;
    for (auto _ : state) {
        const auto result = cpp->tokenize(code);
        tokens = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["tokens"] = double(tokens);
    state.SetBytesProcessed(state.iterations() * code.size() * 2);
}
BENCHMARK(BM_TokenizeCpp20K)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HighlightCpp20K(benchmark::State& state)
{
    const QString code = cppSource();
    auto highlighter = RuleBasedHighlighter::create(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    highlighter->setTheme(QStringLiteral("atom-one-dark"));
    qsizetype runs = 0;
    for (auto _ : state) {
        const auto result = highlighter->highlight(code, QStringLiteral("cpp"));
        runs = result->formats.size();
        benchmark::DoNotOptimize(result->formats.constData());
    }
    state.counters["runs"] = double(runs);
    state.SetBytesProcessed(state.iterations() * code.size() * 2);
}
BENCHMARK(BM_HighlightCpp20K)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor and the highlighter one after the other in every iteration, so that both see the
// same machine (other processes, clock changes): the counter is the ratio of their sums, the
// steadiest comparison on a busy machine.
void BM_HighlightAgainstFloorInterleaved(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QByteArray text = markdownReply();
    const QString code = cppSource();
    auto highlighter = RuleBasedHighlighter::create(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    highlighter->setTheme(QStringLiteral("atom-one-dark"));
    Clock::duration floor{}, highlight{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bench::cmarkParse(text);
        const auto t1 = Clock::now();
        {
            const auto result = highlighter->highlight(code, QStringLiteral("cpp"));
            benchmark::DoNotOptimize(result->formats.constData());
        }
        const auto t2 = Clock::now();
        floor += t1 - t0;
        highlight += t2 - t1;
    }
    state.counters["highlight_per_floor"] = double(highlight.count()) / double(std::max<Clock::rep>(floor.count(), 1));
}
BENCHMARK(BM_HighlightAgainstFloorInterleaved)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A block drawn again: the round trip through the service's executor to a cache hit.
void BM_ServiceCacheHit(benchmark::State& state)
{
    SyntaxHighlightService& service = SyntaxHighlightService::shared();
    const SyntaxHighlightRequest request{cppSource(), QStringLiteral("cpp"), QStringLiteral("xcode"), 13};
    QCoro::waitFor(service.highlight(request));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(service.highlight(request)).cost);
}
BENCHMARK(BM_ServiceCacheHit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints the highlighter's cost relative to the Markdown parse floor after the usual table.
class RatioReporter : public velmor::bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        if (const double interleaved = counter("BM_HighlightAgainstFloorInterleaved", "highlight_per_floor"); interleaved > 0)
            std::printf("highlight 20 KB C++ / cmark-gfm parse of a 30,000-character reply, interleaved (medians): %.3fx "
                        "(target: under 0.2x, a tenth of the split's 2x budget)\n",
                        interleaved);
        const double highlight = ratio("BM_HighlightCpp20K", "BM_FloorCmarkParse30K");
        if (highlight < 0)
            return;
        std::printf("highlight 20 KB C++ / cmark-gfm parse of a 30,000-character reply (medians): %.2fx\n", highlight);
        if (const double plain = ratio("BM_HighlightCpp20K", "BM_FloorCmarkParseDocument30K"); plain > 0)
            std::printf("highlight 20 KB C++ / cmark_parse_document of the same reply (medians): %.2fx\n", plain);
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
