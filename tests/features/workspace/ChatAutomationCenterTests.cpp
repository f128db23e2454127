#include "features/workspace/domain/ChatAutomationCenter.h"

#include <gtest/gtest.h>

using namespace velmor;
using Keyed = ChatAutomationCenter::KeyedInstruction;

namespace {

Keyed keyed(const char* key)
{
    ComputerUseInstruction instruction;
    instruction.action = QStringLiteral("read_file");
    return {QString::fromLatin1(key), instruction};
}

const QString t1 = QStringLiteral("t1");
const QString t2 = QStringLiteral("t2");

} // namespace

TEST(ChatAutomationCenter, DirectiveBatchesAreHandledOnce)
{
    ChatAutomationCenter center;
    const QStringList queries = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(center.schedulePendingDirectives({}, QStringLiteral("s1"), t1));
    EXPECT_TRUE(center.schedulePendingDirectives(queries, QStringLiteral("s1"), t1));
    EXPECT_FALSE(center.schedulePendingDirectives(queries, QStringLiteral("s1"), t1)) << "the same reply twice";

    auto batch = center.beginPendingDirectivesExecution(t1);
    ASSERT_TRUE(batch);
    EXPECT_EQ(*batch, (ChatAutomationCenter::PendingDirectives{QStringLiteral("s1"), queries}));
    EXPECT_FALSE(center.beginPendingDirectivesExecution(t1)) << "one runner at a time";

    center.finishPendingDirectivesExecution(t1, QStringLiteral("other"), true); // not the pending one
    EXPECT_TRUE(center.state(t1).isPendingExecutionInFlight);
    center.finishPendingDirectivesExecution(t1, QStringLiteral("s1"), false);
    EXPECT_EQ(center.beginPendingDirectivesExecution(t1), batch) << "an unsuccessful batch can be begun again";
    center.finishPendingDirectivesExecution(t1, QStringLiteral("s1"), true);
    EXPECT_FALSE(center.schedulePendingDirectives(queries, QStringLiteral("s1"), t1)) << "handled already";
    EXPECT_FALSE(center.beginPendingDirectivesExecution(t1));

    // A newer reply replaces a waiting batch; clearing drops it.
    EXPECT_TRUE(center.schedulePendingDirectives(queries, QStringLiteral("s2"), t1));
    EXPECT_TRUE(center.schedulePendingDirectives({QStringLiteral("c")}, QStringLiteral("s3"), t1));
    EXPECT_EQ(center.beginPendingDirectivesExecution(t1)->signature, QStringLiteral("s3"));
    center.clearPendingDirectives(t1);
    EXPECT_FALSE(center.beginPendingDirectivesExecution(t1));
}

TEST(ChatAutomationCenter, ComputerUseRunsEachKeyOnceAndOneBatchAtATime)
{
    ChatAutomationCenter center;
    EXPECT_FALSE(center.enqueueComputerUseInstructions({}, QStringLiteral("c1"), t1));
    EXPECT_TRUE(center.enqueueComputerUseInstructions({keyed("k1"), keyed("k2")}, QStringLiteral("c1"), t1));
    EXPECT_FALSE(center.enqueueComputerUseInstructions({keyed("k1"), keyed("k2")}, QStringLiteral("c1"), t1));
    EXPECT_FALSE(center.enqueueComputerUseInstructions({keyed("k2")}, QStringLiteral("c2"), t1)) << "k2 waits already";
    EXPECT_TRUE(center.enqueueComputerUseInstructions({keyed("k2"), keyed("k3"), keyed("k3")}, QStringLiteral("c3"), t1));
    EXPECT_EQ(center.state(t1).pendingComputerUseQueue.last().instructions, (QList<Keyed>{keyed("k3")}))
        << "only new keys, each once";

    auto first = center.dequeueNextComputerUseExecution(t1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->assistantSignature, QStringLiteral("c1"));
    EXPECT_FALSE(center.dequeueNextComputerUseExecution(t1)) << "a batch is in flight";
    EXPECT_FALSE(center.enqueueComputerUseInstructions({keyed("k9")}, QStringLiteral("c1"), t1)) << "the running reply";

    center.completeComputerUseExecution(t1, QStringLiteral("c3"), {}); // not the current batch
    EXPECT_TRUE(center.state(t1).isPendingComputerUseExecutionInFlight);

    center.requeueComputerUseExecution(t1, QStringLiteral("c1"));
    EXPECT_EQ(center.dequeueNextComputerUseExecution(t1), first) << "a requeued batch comes back first";
    center.completeComputerUseExecution(t1, QStringLiteral("c1"), {QStringLiteral("k1"), QStringLiteral("k2")});
    EXPECT_EQ(center.dequeueNextComputerUseExecution(t1)->assistantSignature, QStringLiteral("c3"));
    center.completeComputerUseExecution(t1, QStringLiteral("c3"), {QStringLiteral("k3")});

    EXPECT_FALSE(center.enqueueComputerUseInstructions({keyed("k1"), keyed("k3")}, QStringLiteral("c4"), t1))
        << "every key ran already";
    EXPECT_TRUE(center.enqueueComputerUseInstructions({keyed("k1")}, QStringLiteral("c4"), t2)) << "threads are apart";

    center.resetAutomationState(t1);
    EXPECT_TRUE(center.enqueueComputerUseInstructions({keyed("k1")}, QStringLiteral("c4"), t1));
}

TEST(ChatAutomationCenter, SixSearchRoundsPerThreadUntilReset)
{
    ChatAutomationCenter center;
    for (int round = 1; round <= ChatAutomationCenter::maxAutomationRounds; ++round)
        EXPECT_TRUE(center.reserveAutomationRound(t1)) << round;
    EXPECT_FALSE(center.reserveAutomationRound(t1));
    EXPECT_TRUE(center.reserveAutomationRound(t2));
    center.resetAutomationState(t1);
    EXPECT_TRUE(center.reserveAutomationRound(t1));
}
