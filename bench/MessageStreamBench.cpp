// The task socket's receive path: 10,000 server frames (mostly "stream" chunks, a few
// "new_assistant_message" frames of about 20 KB) decoded by the streaming service and fanned out
// by the coordinator to a listener. The floor is QJsonDocument::fromJson of the same frames alone;
// the decode path parses each frame once and never re-serialises, so it should stay within 2x.
#include "features/messages/data/MessageStreamingService.h"
#include "features/messages/domain/MessageStreamCoordinator.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace velmor;

namespace {

constexpr int kFrameCount = 10'000;
constexpr int kMessageEvery = 500; // 20 of 10,000 frames
constexpr int kDrainEvery = 64;    // the event loop runs between bursts of frames

QString assistantMessageFrame(int index)
{
    QString markdown;
    while (markdown.size() < 17'000)
        markdown += QStringLiteral("Paragraph %1 with **bold** text, `code`, a [link](https://example.com/%1) and more words.\n\n")
                        .arg(markdown.size());
    QJsonArray content{
        QJsonObject{{"type", "text"}, {"text", markdown}, {"wrapper", markdown.left(1'000)}},
        QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", "https://cdn.example.com/a.png"}}}},
        QJsonObject{{"type", "file"}, {"file", QJsonObject{{"file_id", "f1"}, {"file_url", "https://cdn.example.com/f.pdf"}, {"s3_key", "k/f.pdf"}}}},
    };
    QJsonObject message{
        {"message_id", QStringLiteral("m-%1").arg(index)},
        {"thread_id", "thread-1"},
        {"sender", "assistant"},
        {"model", "gpt-test"},
        {"content", content},
        {"reasoning", QJsonObject{{"effort", "medium"}, {"summary", QJsonObject{{"text", "Thinking about it."}, {"type", "summary_text"}}}}},
        {"metadata", QJsonObject{{"tokens", 1234}, {"tools", QJsonArray{"search", "code"}}}},
        {"timestamp", "2024-05-01T12:34:56.789Z"},
        {"is_read", false},
    };
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"event", "new_assistant_message"}, {"message", message}})
                                 .toJson(QJsonDocument::Compact));
}

QString streamFrame(int index)
{
    return QStringLiteral(R"({"event":"stream","thread_id":"thread-1","type":"content","content":"token %1 of the reply, "})")
        .arg(index);
}

struct Frames {
    QList<QString> text;   // as the socket hands them over
    QList<QByteArray> utf8; // for the floor
    qint64 bytes = 0;
};

const Frames& frames()
{
    static const Frames frames = [] {
        Frames f;
        for (int i = 0; i < kFrameCount; ++i) {
            f.text.append(i % kMessageEvery == kMessageEvery - 1 ? assistantMessageFrame(i) : streamFrame(i));
            f.utf8.append(f.text.last().toUtf8());
            f.bytes += f.utf8.last().size();
        }
        return f;
    }();
    return frames;
}

class CountingListener : public QObject, public MessageStreamScopedListener {
public:
    void handleStreamEvent(const MessageStreamingEvent& event) override
    {
        ++events;
        if (const auto* chunk = event.get<MessageStreamingEvent::StreamContent>())
            characters += chunk->content ? chunk->content->size() : 0;
    }
    bool acceptsStreamEvents(const QString& threadID) const override { return threadID == QLatin1String("thread-1"); }
    qint64 events = 0;
    qint64 characters = 0;
};

void setCounters(benchmark::State& state)
{
    state.counters["frames_per_second"] =
        benchmark::Counter(double(kFrameCount), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * frames().bytes);
}

void BM_FloorJsonParse(benchmark::State& state)
{
    const Frames& f = frames();
    for (auto _ : state) {
        for (const QByteArray& frame : f.utf8)
            benchmark::DoNotOptimize(QJsonDocument::fromJson(frame));
    }
    setCounters(state);
}
BENCHMARK(BM_FloorJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReceivePathToListener(benchmark::State& state)
{
    const Frames& f = frames();
    auto service = std::make_shared<MessageStreamingService>();
    MessageStreamCoordinator coordinator(service);
    CountingListener listener;
    coordinator.addListener(&listener);
    // The socket hands frames over as text; the path starts there.
    for (auto _ : state) {
        for (int i = 0; i < kFrameCount; ++i) {
            service->handleIncomingMessage(f.text[i]);
            if (i % kDrainEvery == kDrainEvery - 1)
                QCoreApplication::sendPostedEvents();
        }
        QCoreApplication::sendPostedEvents();
    }
    if (listener.events != qint64(state.iterations()) * kFrameCount)
        state.SkipWithError("not every frame reached the listener");
    setCounters(state);
}
BENCHMARK(BM_ReceivePathToListener)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Prints the receive path's cost relative to the floor after the usual table.
class RatioReporter : public velmor::bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        if (const double r = ratio("BM_ReceivePathToListener", "BM_FloorJsonParse"); r > 0)
            std::printf("receive path / JSON parse floor (medians): %.2fx (target: at most 2x)\n", r);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
