#include "rendering/presentation/ChatThreadLoadTrace.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmor;
using Record = platform::Signposter::Record;

namespace {

QList<Record> ends(const platform::Signposter::RecordingSink& sink)
{
    QList<Record> result;
    for (const Record& r : sink.records())
        if (r.kind == Record::Kind::intervalEnd && r.name == QLatin1String("ChatThreadLoad"))
            result.append(r);
    return result;
}

} // namespace

TEST(ChatThreadLoadTraceTest, PhasesAndMessages)
{
    EXPECT_EQ(toString(ChatPerformancePhase::mainActor), "mainActor");
    EXPECT_EQ(chatPerformancePhaseFromString("scrolling"), ChatPerformancePhase::scrolling);
    EXPECT_EQ(chatPerformancePhaseFromString("Scrolling"), std::nullopt);
    EXPECT_EQ(ChatPerformanceInterval::formatMessage(ChatPerformancePhase::store, {}, std::nullopt), "phase=store");
    EXPECT_EQ(ChatPerformanceInterval::formatMessage(ChatPerformancePhase::store, "x=1", QString()), "phase=store trace= x=1");
}

TEST(ChatThreadLoadTraceTest, NewerLoadSupersedesAndFinishEndsOnce)
{
    platform::Signposter::RecordingSink sink;
    auto first = ChatThreadLoadTrace::begin(" t1 ");
    EXPECT_EQ(first->threadID(), "t1");
    EXPECT_EQ(first->traceID().size(), 8);
    EXPECT_EQ(first->correlationMetadata(), "trace=" + first->traceID() + " thread=t1");
    const QList<Record> records = sink.records();
    ASSERT_GE(records.size(), 2);
    EXPECT_EQ(records[0].kind, Record::Kind::intervalBegin);
    EXPECT_EQ(records[0].message, "phase=navigation trace=" + first->traceID() + " thread=t1");
    EXPECT_EQ(records[1].name, "ChatThreadLoadRequested");
    EXPECT_EQ(records[1].message, records[0].message);

    auto second = ChatThreadLoadTrace::begin("t1");
    ASSERT_EQ(ends(sink).size(), 1);
    EXPECT_EQ(ends(sink)[0].message, "phase=navigation status=superseded trace=" + first->traceID()
                                         + " thread=t1 replaced_by=" + second->traceID());
    EXPECT_EQ(ChatThreadLoadTrace::activeTrace(QStringLiteral("  t1\n")), second);
    EXPECT_FALSE(first->isCurrent());
    EXPECT_TRUE(second->isCurrent());

    ChatThreadLoadTrace::finish(second, "loaded", 0, "source=cache");
    ChatThreadLoadTrace::finish(second, "loaded", 3);
    ASSERT_EQ(ends(sink).size(), 2);
    EXPECT_EQ(ends(sink)[1].message,
              "phase=navigation status=loaded trace=" + second->traceID() + " thread=t1 messages=0 source=cache");
    EXPECT_EQ(ChatThreadLoadTrace::activeTrace(QStringLiteral("t1")), nullptr);
    EXPECT_EQ(ChatThreadLoadTrace::activeTrace(std::nullopt), nullptr);
    EXPECT_EQ(ChatThreadLoadTrace::activeTrace(QStringLiteral(" ")), nullptr);

    auto blank = ChatThreadLoadTrace::begin("  ");
    EXPECT_EQ(blank->threadID(), "nil");
    ChatThreadLoadTrace::finish(blank, "cancelled");
    ChatThreadLoadTrace::finish(nullptr, "x");
}

TEST(ChatThreadLoadTraceTest, UnfinishedLoadTimesOut)
{
    platform::Signposter::RecordingSink sink;
    auto trace = ChatThreadLoadTrace::begin("t2", std::chrono::milliseconds(20));
    auto finished = ChatThreadLoadTrace::begin("t3", std::chrono::milliseconds(20));
    ChatThreadLoadTrace::finish(finished, "loaded");
    QElapsedTimer timer;
    timer.start();
    while (ends(sink).size() < 2 && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QList<Record> ended = ends(sink);
    ASSERT_EQ(ended.size(), 2); // the finished one ends once, not again at its time-out
    EXPECT_TRUE(ended[1].message.contains("status=timeout trace=" + trace->traceID() + " thread=t2 timeout_ms=15000"));
    EXPECT_EQ(ChatThreadLoadTrace::activeTrace(QStringLiteral("t2")), nullptr);
}
