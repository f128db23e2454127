// Replies from the development service reaching a chat: streamed into the open thread, stored as
// the assistant message that a second chat over the same store finds again, and a reply that
// runs as a task polled until it completes.
#include "ChatLiveService.h"

#include "features/chat/stream/ManualStreamScheduler.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

constexpr int replyWaitMs = 15000;

struct LiveService : ChatLiveService {
    ManualStreamScheduler scheduler;

    LiveService() : ChatLiveService({"--chunk-ms", "20", "--task-step-ms", "200"}) {}

    std::unique_ptr<ChatViewModel> makeChat()
    {
        auto chat = ChatLiveService::makeChat(std::make_shared<RecordingImageStore>());
        chat->setStreamScheduler(&scheduler);
        return chat;
    }
};

std::optional<Message> assistantMessage(const std::optional<Thread>& thread)
{
    if (!thread || !thread->messages)
        return std::nullopt;
    for (const Message& message : *thread->messages)
        if (message.sender == MessageSender::assistant)
            return message;
    return std::nullopt;
}

bool idle(ChatViewModel* chat)
{
    return ChatSubmissionStateStore::state(chat)->phase() == ChatSubmissionState::Phase::idle;
}

} // namespace

TEST(ChatReceiveEndToEndTest, AStreamedReplyIsStoredAndSurvivesAReload)
{
    LiveService live;
    auto chat = live.makeChat();
    chat->setIncomingMessage("Tell me about lighthouses");
    chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return idle(chat.get()) && assistantMessage(chat->thread()); }, replyWaitMs);
    const std::optional<Message> reply = assistantMessage(chat->thread());
    ASSERT_TRUE(reply);
    const QString threadID = chat->thread()->threadID;
    EXPECT_FALSE(chat->thread()->isReceivingStream);
    EXPECT_EQ(chat->thread()->messageProcessingStatus, MessageProcessingStatus::endStream);
    EXPECT_FALSE(reply->assistantPlainText().isEmpty());

    // A second chat over the same local store opens the thread and finds the same reply.
    auto again = live.makeChat();
    std::optional<Message> stored;
    waitUntil([&] {
        auto found = runTask(again->loadThreadMessage(threadID, reply->messageID.value_or(reply->id), false));
        if (found.succeeded() && found.value->has_value())
            stored = **found.value;
        return stored.has_value();
    }, replyWaitMs);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sender, MessageSender::assistant);
    EXPECT_EQ(stored->assistantPlainText(), reply->assistantPlainText());
    again->loadThread(threadID, false, true);
    waitUntil([&] { return !again->isLoading() && assistantMessage(again->thread()); }, replyWaitMs);
    ASSERT_TRUE(assistantMessage(again->thread()));
    EXPECT_EQ(assistantMessage(again->thread())->assistantPlainText(), reply->assistantPlainText());
}

TEST(ChatReceiveEndToEndTest, ATaskReplyIsPolledUntilItCompletes)
{
    LiveService live;
    auto chat = live.makeChat();
    chat->setIncomingMessage("/task paint the fence");
    chat->submitMessage(MessageMode::task);
    waitUntil([&] { return chat->thread() && !chat->thread()->threadID.isEmpty() && chat->thread()->isReceivingStream; },
              replyWaitMs);
    ASSERT_TRUE(chat->thread());
    const QString threadID = chat->thread()->threadID;

    chat->loadThread(threadID, true, false);
    waitUntil([&] { return chat->polledThreadID() == threadID; }, replyWaitMs);
    EXPECT_EQ(chat->polledThreadID(), threadID);

    // Each turn moves the polling clock on by one pause.
    waitUntil([&] {
        live.scheduler.advance(10s);
        return !chat->polledThreadID();
    }, replyWaitMs);
    EXPECT_FALSE(chat->polledThreadID());
    EXPECT_NE(chat->thread()->status, "intask");
    waitUntil([&] { return idle(chat.get()); }, replyWaitMs);
    EXPECT_TRUE(idle(chat.get()));
}
