// A chat sending to the development service: the thread module and the task socket as the
// application builds them, a signed-in user, and the chat's own send, stop and upload paths.
#include "ChatSendTestSupport.h"

#include "backend/APIAsyncClient.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "features/threads/presentation/ThreadModuleRuntime.h"
#include "store/PersistenceController.h"
#include "support/DevService.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

constexpr int replyWaitMs = 15000;

// The service, a signed-in user's thread module, a connected socket and one chat on it.
struct Live {
    DevService service{{"--chunk-ms", "60"}};
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath("defaults.json")};
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessions{std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults), users};
    PersistenceController store{folder.filePath("Velmor.sqlite")};
    std::unique_ptr<ThreadModuleCoordinator> threads;
    std::shared_ptr<MessageStreamingService> socket;
    std::unique_ptr<MessageStreamCoordinator> streams;
    std::shared_ptr<RecordingImageStore> images = std::make_shared<RecordingImageStore>();
    std::unique_ptr<ChatViewModel> chat;
    QString userID;

    Live()
    {
        APIAsyncClient http(service.baseUrl(), &sessions);
        const QJsonObject body{{"username_or_email", service.email()}, {"password", service.password()}};
        const auto login = runTask(http.sendRequest("/auth/login", "POST", HeaderMap{{"Content-Type", "application/json"}},
                                                    QJsonDocument(body).toJson(QJsonDocument::Compact)));
        if (!login.succeeded())
            throw std::runtime_error("sign-in failed");
        const QJsonObject session = QJsonDocument::fromJson(login.value->body).object();
        userID = session.value("user_id").toString();
        const QString token = session.value("access_token").toString();
        sessions.saveSession({token, session.value("refresh_token").toString(), session.value("token_type").toString(),
                              userID});

        ThreadModuleCoordinator::Options options;
        options.apiBaseURL = service.baseUrl();
        options.metadataBaseDirectory = folder.filePath("metadata");
        threads = std::make_unique<ThreadModuleCoordinator>(&sessions, users, &store, options);

        MessageStreamingService::Options socketOptions;
        const QUrl socketBase = service.wsBaseUrl();
        socketOptions.socketBaseURL = [socketBase] { return socketBase; };
        socket = std::make_shared<MessageStreamingService>(socketOptions);
        streams = std::make_unique<MessageStreamCoordinator>(socket);
        bool connected = false;
        socket->connect(token, [&](std::optional<AuthError> error) { connected = !error; });
        waitUntil([&] { return connected; }, 5000);
        if (!connected)
            throw std::runtime_error("socket did not open");

        chat = std::make_unique<ChatViewModel>(streams.get(), &sessions, images, nullptr, AudioRecorderFactory{});
        chat->setUserDefaults(&defaults);
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
            ->updateDependencies(ThreadModuleDependencies{userID, threads->runtime()->useCases()});
        Model model;
        model.modelID = "gpt-4o";
        model.name = "GPT-4o";
        model.provider = "openai";
        chat->setSelectedModel(model);
    }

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
