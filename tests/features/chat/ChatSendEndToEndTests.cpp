// A chat sending to the development service: the thread module and the task socket as the
// application builds them, a signed-in user, and the chat's own send, stop and upload paths.
#include "ChatLiveService.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

constexpr int replyWaitMs = 15000;

// The service, a signed-in user's thread module, a connected socket and one chat on it.
struct Live : ChatLiveService {
    std::shared_ptr<RecordingImageStore> images = std::make_shared<RecordingImageStore>();
    std::unique_ptr<ChatViewModel> chat = makeChat(images);

    Live() : ChatLiveService({"--chunk-ms", "60"}) {}

    bool idle() const { return ChatSubmissionStateStore::state(chat.get())->phase() == ChatSubmissionState::Phase::idle; }

    // The thread's messages as the service keeps them.
    QList<ConversationThreadMessage> serviceMessages(const QString& threadID)
    {
        auto outcome = runTask(threads->runtime()->useCases().conversation.load->execute(userID, threadID, 50, true));
        return outcome.succeeded() ? outcome.value->messages.messages : QList<ConversationThreadMessage>();
    }
};

bool hasAssistantMessage(const std::optional<Thread>& thread)
{
    if (!thread || !thread->messages)
        return false;
    for (const Message& message : *thread->messages)
        if (message.sender == MessageSender::assistant)
            return true;
    return false;
}

} // namespace

TEST(ChatSendEndToEndTest, ANewChatCreatesItsThreadStoresTheMessageAndGetsAReply)
{
    Live live;
    live.chat->setIncomingMessage("Hello there");
    live.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return live.idle() && hasAssistantMessage(live.chat->thread()); }, replyWaitMs);
    ASSERT_TRUE(live.chat->thread().has_value());
    const QString threadID = live.chat->thread()->threadID;
    EXPECT_FALSE(threadID.isEmpty());
    EXPECT_TRUE(live.idle());
    EXPECT_TRUE(hasAssistantMessage(live.chat->thread()));
    EXPECT_EQ(live.chat->incomingMessage(), "");

    // The user's message is in the local cache under the ID the frame carried.
    const Message& user = live.chat->thread()->messages->first();
    ASSERT_EQ(user.sender, MessageSender::user);
    auto stored = runTask(live.chat->loadThreadMessage(threadID, user.messageID.value_or(""), false));
    ASSERT_TRUE(stored.succeeded());
    ASSERT_TRUE(stored.value->has_value());
    EXPECT_EQ((*stored.value)->content.first().text, "Hello there");
}

TEST(ChatSendEndToEndTest, AReplyStoppedHalfWayKeepsWhatStreamed)
{
    Live live;
    live.chat->setIncomingMessage("Please write something long about the sea and the ships that sail it");
    live.chat->submitMessage(MessageMode::task);
    waitUntil([&] {
        const std::optional<Thread>& thread = live.chat->thread();
        return thread && (thread->messageProcessingStatus == MessageProcessingStatus::startStream
                          || thread->messageProcessingStatus == MessageProcessingStatus::streamMessage);
    }, replyWaitMs);
    ASSERT_TRUE(live.chat->thread().has_value());
    ASSERT_TRUE(live.chat->thread()->isReceivingStream);
    waitUntil([] { return false; }, 400); // a few chunks stream
    const QString threadID = live.chat->thread()->threadID;
    live.chat->stopGenerating();
    EXPECT_TRUE(live.chat->userStoppedStream);
    waitUntil([&] { return live.idle(); }, replyWaitMs);
    EXPECT_TRUE(live.idle());

    QString partial;
    waitUntil([&] {
        for (const ConversationThreadMessage& message : live.serviceMessages(threadID))
            if (message.sender == ConversationThreadMessageSender::assistant && !message.content.isEmpty())
                partial = message.content.first().text.value_or("");
        return !partial.isEmpty();
    }, 5000);
    EXPECT_FALSE(partial.isEmpty());
    EXPECT_FALSE(live.chat->thread()->isReceivingStream);
}

TEST(ChatSendEndToEndTest, AnImageIsUploadedAndAnEmptyFrameStartsTheReply)
{
    Live live;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    live.chat->setSelectedImages({image});
    live.chat->setIncomingMessage("What colour is this?");
    live.chat->submitMessage(MessageMode::chat);
    waitUntil([&] { return live.idle() && hasAssistantMessage(live.chat->thread()); }, replyWaitMs);
    ASSERT_TRUE(live.chat->thread().has_value());
    EXPECT_TRUE(live.idle());
    EXPECT_TRUE(live.chat->selectedImages().isEmpty());
    EXPECT_FALSE(live.chat->isUploadingAttachments());
    EXPECT_EQ(live.images->saved.size(), 1);

    bool userMessageWithImage = false;
    for (const ConversationThreadMessage& message : live.serviceMessages(live.chat->thread()->threadID))
        if (message.sender == ConversationThreadMessageSender::user)
            for (const ConversationThreadContentPart& part : message.content)
                userMessageWithImage = userMessageWithImage || part.kind == ConversationThreadContentKind::imageURL;
    EXPECT_TRUE(userMessageWithImage);
    EXPECT_TRUE(hasAssistantMessage(live.chat->thread()));
}
