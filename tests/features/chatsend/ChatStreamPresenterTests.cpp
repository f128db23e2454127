#include "features/chat/stream/ChatStreamPresenter.h"
#include "features/chat/stream/ManualStreamScheduler.h"
#include "features/chat/stream/QtStreamScheduler.h"

#include <QTest>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace velmor;
using namespace std::chrono_literals;

namespace {

class FakeHost : public ChatStreamPresentationHost {
public:
    bool primaryVisible = true;
    std::optional<OpenThread> open = OpenThread{QStringLiteral("t1"), true};
    bool isPrimaryChatContentVisible() const override { return primaryVisible; }
    std::optional<OpenThread> openThread() const override { return open; }
};

class StreamPresenterTest : public ::testing::Test {
protected:
    QObject owner;
    FakeHost host;
    ManualStreamScheduler clock;
    ChatStreamPresentationRuntimeStore store;
    ChatStreamPresenter presenter{&owner, &host, &clock, &store};
    const QString thread = QStringLiteral("t1");

    std::shared_ptr<ChatStreamPresentationModel> model() { return presenter.presentationModel(thread); }
    QString shown() { return model()->snapshot().content; }
    std::shared_ptr<ChatStreamAccumulator> accumulator()
    {
        return presenter.runtime()->accumulator(thread, false);
    }
};

} // namespace

TEST(StreamPresentationInterval, GrowsWithTheReply)
{
    const std::vector<std::pair<qint64, StreamScheduler::Duration>> table = {
        {0, 120ms}, {7999, 120ms}, {8000, 200ms}, {29999, 200ms}, {30000, 350ms}, {5'000'000, 350ms}};
    for (const auto& [units, interval] : table)
        EXPECT_EQ(streamPresentationInterval(units), interval) << units;
}

TEST_F(StreamPresenterTest, FirstChunkAtOnceLaterChunksOncePerInterval)
{
    presenter.beginStream(thread, true);
    QSignalSpy published(model().get(), &ChatStreamPresentationModel::snapshotChanged);

    presenter.appendContentChunk(thread, QStringLiteral("Hel"));
    EXPECT_EQ(shown(), QStringLiteral("Hel"));
    EXPECT_EQ(published.count(), 1);

    clock.advance(50ms);
    presenter.appendContentChunk(thread, QStringLiteral("lo"));
    presenter.appendReasoningChunk(thread, QStringLiteral("why"));
    EXPECT_EQ(clock.pendingCount(), 1) << "a third chunk adds no second pending publication";
    EXPECT_EQ(shown(), QStringLiteral("Hel"));

    clock.advance(69ms);
    EXPECT_EQ(shown(), QStringLiteral("Hel"));
    clock.advance(1ms); // 0.12 s after the first publication
    EXPECT_EQ(shown(), QStringLiteral("Hello"));
    EXPECT_EQ(model()->snapshot().reasoning, QStringLiteral("why"));
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(StreamPresenterTest, IntervalFollowsContentAndReasoningTogetherInUtf16Units)
{
    struct Case {
        int contentUnits;
        int reasoningUnits;
        StreamScheduler::Duration interval;
    };
    // The last row counts a character outside the basic plane as two units: 3,999 × 2 + 2 = 8,000.
    const std::vector<Case> table = {{7998, 1, 120ms}, {7000, 1000, 200ms}, {29000, 999, 200ms}, {29000, 1000, 350ms}};
    for (const auto& c : table) {
        presenter.resetAccumulator(thread);
        presenter.beginStream(thread, true);
        presenter.appendContentChunk(thread, QString(c.contentUnits, QLatin1Char('a')));
        presenter.appendReasoningChunk(thread, QString(c.reasoningUnits, QLatin1Char('r')));
        presenter.appendContentChunk(thread, QStringLiteral("!")); // total = sum + 1
        clock.advance(c.interval - 1ms);
        EXPECT_FALSE(shown().endsWith(QLatin1Char('!'))) << c.contentUnits << "+" << c.reasoningUnits;
        clock.advance(1ms);
        EXPECT_TRUE(shown().endsWith(QLatin1Char('!'))) << c.contentUnits << "+" << c.reasoningUnits;
    }

    presenter.resetAccumulator(thread);
    presenter.beginStream(thread, true);
    const QString wide = QString::fromUcs4(U"\U0001F600");
    presenter.appendContentChunk(thread, wide.repeated(3999));
    EXPECT_EQ(accumulator()->contentUnitCount(), 7998);
    presenter.appendContentChunk(thread, wide);
    EXPECT_EQ(accumulator()->contentUnitCount(), 8000);
    presenter.appendContentChunk(thread, QStringLiteral("!"));
    clock.advance(199ms);
    EXPECT_FALSE(shown().endsWith(QLatin1Char('!')));
    clock.advance(1ms);
    EXPECT_TRUE(shown().endsWith(QLatin1Char('!')));
}

TEST_F(StreamPresenterTest, ChunksThatCarryNothingAreIgnored)
{
    presenter.appendContentChunk(thread, std::nullopt);
    presenter.appendContentChunk(thread, QString());
    presenter.appendReasoningChunk(thread, QString());
    presenter.appendReasoningChunk(thread, streamReasoningTerminator);
    EXPECT_EQ(accumulator(), nullptr) << "no accumulator for chunks that carry nothing";

    presenter.appendContentChunk(thread, streamReasoningTerminator);
    ASSERT_NE(accumulator(), nullptr);
    EXPECT_EQ(accumulator()->contentStorage(), streamReasoningTerminator) << "content has no terminator filter";
    EXPECT_EQ(accumulator()->reasoningUnitCount(), 0);
}

TEST_F(StreamPresenterTest, LeavingTheBottomPausesAndReturningShowsEverything)
{
    presenter.beginStream(thread, true);
    presenter.appendContentChunk(thread, QStringLiteral("a"));
    presenter.appendContentChunk(thread, QStringLiteral("b")); // pending publication
    presenter.setViewportAtBottom(false);
    EXPECT_EQ(clock.pendingCount(), 0) << "leaving the bottom cancels the pending publication";
    for (int i = 0; i < 10; ++i) {
        presenter.appendContentChunk(thread, QStringLiteral("c"));
        clock.advance(100ms);
    }
    EXPECT_EQ(shown(), QStringLiteral("a"));

    presenter.setViewportAtBottom(true);
    presenter.appendContentChunk(thread, QStringLiteral("d")); // only accumulates while a resume waits
    clock.advance(159ms);
    EXPECT_EQ(shown(), QStringLiteral("a"));
    clock.advance(1ms);
    EXPECT_EQ(shown(), QStringLiteral("abccccccccccd"));
}

TEST_F(StreamPresenterTest, ScrollingPausesAndItsEndResumesOnlyAtTheBottom)
{
    presenter.beginStream(thread, true);
    presenter.appendContentChunk(thread, QStringLiteral("a"));
    presenter.setUserInteracting(true);
    presenter.appendContentChunk(thread, QStringLiteral("b"));
    clock.advance(1s);
    EXPECT_EQ(shown(), QStringLiteral("a"));
    presenter.setUserInteracting(false);
    clock.advance(160ms);
    EXPECT_EQ(shown(), QStringLiteral("ab"));

    // Ending a drag away from the bottom resumes nothing; the bottom's return does.
    presenter.setUserInteracting(true);
    presenter.setViewportAtBottom(false);
    presenter.appendContentChunk(thread, QStringLiteral("c"));
    presenter.setUserInteracting(false);
    clock.advance(1s);
    EXPECT_EQ(shown(), QStringLiteral("ab"));
    presenter.setViewportAtBottom(true);
    clock.advance(160ms);
    EXPECT_EQ(shown(), QStringLiteral("abc"));
}

TEST_F(StreamPresenterTest, ViewportChangesWhileNotStreamingDoNotReachTheRuntime)
{
    host.open->isReceivingStream = false;
    presenter.setViewportAtBottom(false);
    presenter.setUserInteracting(true);
    EXPECT_TRUE(presenter.runtime()->isAtBottom);
    EXPECT_FALSE(presenter.runtime()->isUserInteracting);

    presenter.runtime()->isUserInteracting = true;
    presenter.beginStream(thread, false);
    EXPECT_FALSE(presenter.runtime()->isAtBottom) << "the stream start copies the chat's own state";
    EXPECT_FALSE(presenter.runtime()->isUserInteracting);
}

TEST_F(StreamPresenterTest, ChunksOffScreenOnlyAccumulate)
{
    struct Case {
        const char* name;
        std::function<void(FakeHost&)> close;
    };
    const std::vector<Case> table = {
        {"another thread open", [](FakeHost& h) { h.open->threadID = QStringLiteral("other"); }},
        {"no thread open", [](FakeHost& h) { h.open.reset(); }},
        {"transcript hidden", [](FakeHost& h) { h.primaryVisible = false; }},
        {"not receiving", [](FakeHost& h) { h.open->isReceivingStream = false; }},
    };
    for (const auto& c : table) {
        host = FakeHost();
        presenter.resetAccumulator(thread);
        presenter.beginStream(thread, true);
        c.close(host);
        presenter.appendContentChunk(thread, QStringLiteral("x"));
        presenter.appendContentChunk(thread, QStringLiteral("y"));
        clock.advance(1s);
        EXPECT_EQ(shown(), QString()) << c.name;
        EXPECT_EQ(presenter.accumulatedText(thread)->content, QStringLiteral("xy")) << c.name;
    }
}

TEST_F(StreamPresenterTest, ResetSilencesPendingJobsAndStartsAfresh)
{
    presenter.beginStream(thread, true);
    auto heldModel = model();
    presenter.appendContentChunk(thread, QStringLiteral("old"));
    presenter.appendContentChunk(thread, QStringLiteral("er"));
    presenter.resetAccumulator(thread);
    clock.advance(1s);
    EXPECT_EQ(heldModel->snapshot().content, QStringLiteral("old")) << "nothing is published by a drop";
    EXPECT_FALSE(presenter.accumulatedText(thread));

    presenter.appendContentChunk(thread, QStringLiteral("new"));
    EXPECT_EQ(accumulator()->contentUnitCount(), 3);
    EXPECT_EQ(shown(), QStringLiteral("new"));

    // A stream start resets in place: a view holding the model goes blank and keeps following.
    auto kept = model();
    presenter.beginStream(thread, true);
    EXPECT_EQ(kept->snapshot(), ChatStreamPresentationSnapshot{});
    presenter.appendContentChunk(thread, QStringLiteral("z"));
    EXPECT_EQ(kept->snapshot().content, QStringLiteral("z"));
}

TEST_F(StreamPresenterTest, PendingJobsOfAGoneOwnerDoNothing)
{
    auto owner2 = std::make_unique<QObject>();
    ChatStreamPresenter other(owner2.get(), &host, &clock, &store);
    other.beginStream(thread, true);
    other.appendContentChunk(thread, QStringLiteral("a"));
    other.appendContentChunk(thread, QStringLiteral("b"));
    auto heldModel = other.presentationModel(thread);
    owner2.reset();
    clock.advance(1s);
    EXPECT_EQ(heldModel->snapshot().content, QStringLiteral("a"));
}

TEST(StreamPresentationModel, SameTextsNotifyOnce)
{
    ChatStreamPresentationModel model;
    QSignalSpy spy(&model, &ChatStreamPresentationModel::snapshotChanged);
    model.publishSnapshot(QStringLiteral("a"), QStringLiteral("r"));
    model.publishSnapshot(QStringLiteral("a"), QStringLiteral("r"));
    model.publishSnapshot(QStringLiteral("a"), QStringLiteral("r2"));
    EXPECT_EQ(spy.count(), 2);
}

TEST(StreamPresentationRuntimeStore, OneRuntimePerLiveOwnerAndPruningFromEight)
{
    ChatStreamPresentationRuntimeStore store;
    QObject a, b;
    EXPECT_EQ(store.runtime(&a), store.runtime(&a));
    EXPECT_NE(store.runtime(&a), store.runtime(&b));

    ChatStreamPresentationRuntimeStore pruning;
    ManualStreamScheduler clock;
    // All owners exist side by side first, so no newcomer reuses a released one's address.
    QObject eighth, ninth;
    std::vector<std::unique_ptr<QObject>> released;
    for (int i = 0; i < 7; ++i)
        released.push_back(std::make_unique<QObject>());
    for (auto& o : released)
        pruning.runtime(o.get())->accumulator(QStringLiteral("t"), true)->presentationTask = clock.schedule(1s, [] {});
    released.clear();

    pruning.runtime(&eighth); // 7 held: no prune
    EXPECT_EQ(pruning.entryCount(), 8);
    EXPECT_EQ(clock.pendingCount(), 7);

    pruning.runtime(&ninth); // 8 held: the released ones go first, their jobs cancelled
    EXPECT_EQ(pruning.entryCount(), 2);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(QtStreamScheduler, RunsDueJobsOnTheEventLoopAndNeverCancelledOnes)
{
    QtStreamScheduler scheduler;
    const auto start = scheduler.now();
    bool ran = false;
    bool cancelledRan = false;
    scheduler.schedule(10ms, [&] { ran = true; });
    scheduler.schedule(5ms, [&] { cancelledRan = true; }).cancel();
    for (int waited = 0; !ran && waited < 1000; waited += 5)
        QTest::qWait(5);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(cancelledRan);
    EXPECT_GE(scheduler.now() - start, StreamScheduler::Duration(10ms));
}
