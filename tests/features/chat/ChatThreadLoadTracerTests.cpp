#include "ChatTestSupport.h"

#include "features/chat/presentation/ChatThreadLoadTracer.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;
using Record = platform::Signposter::Record;

namespace {

class ChatThreadLoadTracerTest : public ::testing::Test {
protected:
    void SetUp() override { monitor.setTimeout(std::chrono::milliseconds(300)); }
    void TearDown() override { monitor.setTimeout(ChatThreadLoadViewModelMonitor::kTimeout); }

    static void turn() { LoopbackServer::waitUntil([] { return false; }, 30); }

    QList<Record> named(const QString& name, Record::Kind kind) const
    {
        QList<Record> found;
        for (const Record& record : sink.records())
            if (record.name == name && record.kind == kind)
                found << record;
        return found;
    }
    QStringList pipelineEnds() const
    {
        QStringList ends;
        for (const Record& record : named("ChatLocalConversationPipeline", Record::Kind::intervalEnd))
            ends << record.message;
        return ends;
    }

    platform::Signposter::RecordingSink sink;
    ChatThreadLoadViewModelMonitor& monitor = ChatThreadLoadViewModelMonitor::shared();
    ChatFixture fixture;
    std::unique_ptr<ChatViewModel> chat = fixture.makeChat();
};

Thread withMessages(const QString& id, int count)
{
    Thread thread;
    thread.threadID = id;
    thread.messages = QList<Message>(count);
    return thread;
}

} // namespace

TEST_F(ChatThreadLoadTracerTest, FinishesOkOnceTheLoadHasBeenSeenAndEnded)
{
    auto trace = ChatThreadLoadTrace::begin("t1");
    monitor.begin(chat.get(), trace);
    chat->setIsLoading(false); // before any true: not an end
    turn();
    EXPECT_TRUE(pipelineEnds().isEmpty());

    chat->setIsLoading(true);
    chat->setThread(withMessages("other", 1)); // another thread is not the publication
    chat->setThread(withMessages("t1", 2));
    chat->setThread(withMessages("t1", 5)); // announced once only
    // Lowered and raised again within one turn: the first completion check does not count.
    chat->setIsLoading(false);
    chat->setIsLoading(true);
    turn();
    EXPECT_TRUE(pipelineEnds().isEmpty());

    chat->setIsLoading(false);
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return !pipelineEnds().isEmpty(); }, 1000));
    EXPECT_EQ(pipelineEnds(), QStringList{"phase=loading status=ok trace=" + trace->traceID()
                                          + " thread=t1 messages=5 saw_loading=true published=true"});
    EXPECT_EQ(named("ChatLocalConversationLoading", Record::Kind::event).size(), 1);
    const auto published = named("ChatConversationPublished", Record::Kind::event);
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published.first().message, "phase=mainActor trace=" + trace->traceID() + " thread=t1 messages=2");
    EXPECT_FALSE(monitor.observedTraceIDs().contains(trace->traceID()));
    ChatThreadLoadTrace::finish(trace, "ok");
}

TEST_F(ChatThreadLoadTracerTest, NewerObservationSupersedesAndSilenceTimesOut)
{
    chat->setIsLoading(true); // already loading: the event comes at once
    auto first = ChatThreadLoadTrace::begin("t2");
    monitor.begin(chat.get(), first);
    turn();
    EXPECT_EQ(named("ChatLocalConversationLoading", Record::Kind::event).size(), 1);

    auto chatTwo = fixture.makeChat();
    auto second = ChatThreadLoadTrace::begin("t2");
    monitor.begin(chatTwo.get(), second);
    ASSERT_EQ(pipelineEnds().size(), 1);
    EXPECT_TRUE(pipelineEnds().first().startsWith("phase=loading status=superseded trace=" + first->traceID()));
    EXPECT_TRUE(pipelineEnds().first().endsWith("saw_loading=true published=false replaced_by=" + second->traceID()));
    EXPECT_FALSE(monitor.observedTraceIDs().contains(first->traceID()));
    EXPECT_TRUE(monitor.observedTraceIDs().contains(second->traceID()));

    // The second never sees loading: it times out.
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return pipelineEnds().size() == 2; }, 2000));
    EXPECT_EQ(pipelineEnds().last(), "phase=loading status=timeout trace=" + second->traceID()
                                         + " thread=t2 messages=0 saw_loading=false published=false");
    ChatThreadLoadTrace::finish(second, "ok");
}
