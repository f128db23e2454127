#include "platform/Signposter.h"

#include <gtest/gtest.h>

using velmor::platform::ScopedSignpostInterval;
using velmor::platform::Signposter;
using Kind = Signposter::Record::Kind;

namespace {

TEST(SignposterTest, IntervalsAndEventsReachTheInstalledSink)
{
    Signposter::RecordingSink sink;
    const Signposter signposter(QStringLiteral("com.velmor.test"), QStringLiteral("PointsOfInterest"));
    ASSERT_TRUE(Signposter::isEnabled());

    const auto first = signposter.beginInterval(QStringLiteral("ChatLoad"), QStringLiteral("thread=t1 phase=start"));
    {
        ScopedSignpostInterval inner(signposter, QStringLiteral("Split"));
        inner.setEndMessage(QStringLiteral("status=ok"));
        signposter.emitEvent(QStringLiteral("FirstChunk"), QStringLiteral("messages=3"));
    }
    signposter.endInterval(first, QStringLiteral("phase=done"));
    signposter.endInterval({}, QStringLiteral("ignored")); // never begun

    const auto records = sink.records();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].kind, Kind::intervalBegin);
    EXPECT_EQ(records[0].message, QStringLiteral("thread=t1 phase=start"));
    EXPECT_EQ(records[0].subsystem, QStringLiteral("com.velmor.test"));
    EXPECT_EQ(records[1].kind, Kind::intervalBegin);
    EXPECT_EQ(records[2].kind, Kind::event);
    EXPECT_EQ(records[2].id, 0u);
    EXPECT_EQ(records[3].kind, Kind::intervalEnd);
    EXPECT_EQ(records[3].name, QStringLiteral("Split"));
    EXPECT_EQ(records[3].id, records[1].id);
    EXPECT_EQ(records[3].message, QStringLiteral("status=ok"));
    EXPECT_EQ(records[4].id, records[0].id);
    EXPECT_NE(records[0].id, records[1].id);
    EXPECT_GE(records[4].elapsedNs, records[3].elapsedNs);
}

TEST(SignposterTest, NestedSinksRestoreThePreviousOneAndNothingListensByDefault)
{
    const Signposter signposter;
    EXPECT_EQ(signposter.subsystem(), QStringLiteral("com.velmor.ios")); // the tests set no domain
    EXPECT_FALSE(Signposter::isEnabled());
    Signposter::RecordingSink outer;
    {
        Signposter::RecordingSink inner;
        signposter.emitEvent(QStringLiteral("a"));
        EXPECT_EQ(inner.records().size(), 1);
    }
    signposter.emitEvent(QStringLiteral("b"));
    ASSERT_EQ(outer.records().size(), 1);
    EXPECT_EQ(outer.records()[0].name, QStringLiteral("b"));
}

} // namespace
