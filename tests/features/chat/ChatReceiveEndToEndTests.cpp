// Replies from the development service reaching a chat: streamed into the open thread, stored as
// the assistant message that a second chat over the same store finds again, and a reply that
// runs as a task polled until it completes.
#include "ChatSendTestSupport.h"

#include "backend/APIAsyncClient.h"
#include "features/chat/stream/ManualStreamScheduler.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "features/threads/presentation/ThreadModuleRuntime.h"
#include "store/PersistenceController.h"
#include "support/DevService.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

constexpr int replyWaitMs = 15000;

struct LiveService {
    DevService service{{"--chunk-ms", "20", "--task-step-ms", "200"}};
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath("defaults.json")};
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessions{std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults), users};
    PersistenceController store{folder.filePath("Velmor.sqlite")};
    std::unique_ptr<ThreadModuleCoordinator> threads;
    std::shared_ptr<MessageStreamingService> socket;
    std::unique_ptr<MessageStreamCoordinator> streams;
    ManualStreamScheduler scheduler;
    QString userID;

    LiveService()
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
    }

    std::unique_ptr<ChatViewModel> makeChat()
    {
        auto chat = std::make_unique<ChatViewModel>(streams.get(), &sessions, std::make_shared<RecordingImageStore>(),
                                                    nullptr, AudioRecorderFactory{});
        chat->setUserDefaults(&defaults);
        chat->setStreamScheduler(&scheduler);
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
            ->updateDependencies(ThreadModuleDependencies{userID, threads->runtime()->useCases()});
        Model model;
        model.modelID = "gpt-4o";
        model.name = "GPT-4o";
        model.provider = "openai";
        chat->setSelectedModel(model);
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
