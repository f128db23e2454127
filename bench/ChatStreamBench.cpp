// Streams a 100,000-character reply in 5,000 chunks through the chat's stream presentation (the
// per-thread accumulator and the throttled publication) with a clock that advances 2 ms per
// chunk. The cost per chunk is measured over the first and the last 500 chunks: accumulation must
// not grow with the reply, so the two should be close. "snapshots" counts publications, which
// follow the throttle (0.12/0.2/0.35 s), not the chunk count. The floor is a plain QString append
// of the same chunks. A second variant hands the chunks to the chat view model as stream events,
// through its event dispatch.

#include "features/chat/presentation/ChatViewModel.h"
#include "features/chat/stream/ChatStreamPresenter.h"
#include "features/chat/stream/ManualStreamScheduler.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <QObject>
#include <QString>

#include <vector>

using namespace velmor;
using namespace std::chrono_literals;

namespace {

constexpr int chunkCount = 5000;
constexpr int chunkLength = 20;
constexpr int phaseChunks = 500;
const QString thread = QStringLiteral("bench-thread");

const std::vector<QString>& chunks()
{
    static const std::vector<QString> all = [] {
        std::vector<QString> out;
        out.reserve(chunkCount);
        for (int i = 0; i < chunkCount; ++i)
            out.push_back(QString(chunkLength, QChar(u'a' + i % 26)));
        return out;
    }();
    return all;
}

class Host : public ChatStreamPresentationHost {
public:
    bool isPrimaryChatContentVisible() const override { return true; }
    std::optional<OpenThread> openThread() const override { return OpenThread{thread, true}; }
};

struct Stream {
    QObject owner;
    Host host;
    ManualStreamScheduler clock;
    ChatStreamPresentationRuntimeStore store;
    ChatStreamPresenter presenter{&owner, &host, &clock, &store};
    int snapshots = 0;

    Stream()
    {
        presenter.beginStream(thread, true);
        QObject::connect(presenter.presentationModel(thread).get(), &ChatStreamPresentationModel::snapshotChanged,
                         &owner, [this] { ++snapshots; });
    }
    void feed(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            presenter.appendContentChunk(thread, chunks()[i]);
            clock.advance(2ms);
        }
    }
};

// Times one phase of the reply: the chunks from range(0) on (0 for the start, 4,500 for the end
// of the reply), after feeding the ones before it untimed. Reports the publications of the phase.
template<class StreamT>
void measurePhase(benchmark::State& state)
{
    const int from = int(state.range(0));
    int snapshots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto stream = std::make_unique<StreamT>();
        stream->feed(0, from);
        const int before = stream->snapshots;
        state.ResumeTiming();
        stream->feed(from, from + phaseChunks);
        state.PauseTiming();
        snapshots = stream->snapshots - before;
        stream.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * phaseChunks);
    state.counters["snapshots"] = snapshots;
}

void BM_StreamPresentation(benchmark::State& state)
{
    measurePhase<Stream>(state);
}
BENCHMARK(BM_StreamPresentation)->Arg(0)->Arg(chunkCount - phaseChunks)->Unit(benchmark::kMicrosecond);

// The whole reply: publications over 5,000 chunks and ten simulated seconds.
void BM_StreamPresentationWholeReply(benchmark::State& state)
{
    int snapshots = 0;
    for (auto _ : state) {
        Stream stream;
        stream.feed(0, chunkCount);
        snapshots = stream.snapshots;
        benchmark::DoNotOptimize(stream.presenter.accumulatedText(thread));
    }
    state.SetItemsProcessed(state.iterations() * chunkCount);
    state.counters["snapshots"] = snapshots;
    state.counters["chunks"] = chunkCount;
}
BENCHMARK(BM_StreamPresentationWholeReply)->Unit(benchmark::kMillisecond);

// The same reply as the socket would deliver it: every chunk is a stream event handed to the chat
// view model's listener, which dispatches it by thread into the accumulator and the throttle. No
// socket and no streaming service: the events are made here.
struct ChatStream {
    ManualStreamScheduler clock;
    std::unique_ptr<ChatViewModel> chat;
    int snapshots = 0;
    std::vector<MessageStreamingEvent> events;

    ChatStream()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "ChatStreamBench";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        chat = std::make_unique<ChatViewModel>(nullptr, nullptr, nullptr, nullptr, AudioRecorderFactory{});
        chat->setStreamScheduler(&clock);
        Thread open;
        open.threadID = thread;
        chat->setThread(open);
        chat->handleStreamEvent(MessageStreamingEvent::StartStream{thread, QStringLiteral("bench-reply")});
        QObject::connect(chat->streamPresenter().presentationModel(thread).get(),
                         &ChatStreamPresentationModel::snapshotChanged, chat.get(), [this] { ++snapshots; });
        events.reserve(chunkCount);
        for (int i = 0; i < chunkCount; ++i)
            events.emplace_back(MessageStreamingEvent::StreamContent{thread, QStringLiteral("content"), {}, chunks()[i]});
    }
    void feed(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            chat->handleStreamEvent(events[size_t(i)]);
            clock.advance(2ms);
        }
    }
};

void BM_StreamThroughChatDispatch(benchmark::State& state)
{
    measurePhase<ChatStream>(state);
}
BENCHMARK(BM_StreamThroughChatDispatch)->Arg(0)->Arg(chunkCount - phaseChunks)->Unit(benchmark::kMicrosecond);

// Floor: appending the same chunks to one QString.
void BM_FloorQStringAppend(benchmark::State& state)
{
    const int from = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QString text;
        for (int i = 0; i < from; ++i)
            text.append(chunks()[i]);
        state.ResumeTiming();
        for (int i = from; i < from + phaseChunks; ++i)
            text.append(chunks()[i]);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * phaseChunks);
}
BENCHMARK(BM_FloorQStringAppend)->Arg(0)->Arg(chunkCount - phaseChunks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
