// The thread module as the application builds it (coordinator, runtime, ThreadAPI, the cache in
// a temporary store, the bookkeeping in a temporary folder) against the development service,
// with a chat message sent over the task socket and its reply found in the cache.
#include "backend/APIAsyncClient.h"
#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "store/PersistenceController.h"
#include "support/DevService.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velmor;
using test::runTask;

namespace {

template<class T>
T valueOf(QCoro::Task<T> task)
{
    auto outcome = runTask(std::move(task));
    if (!outcome.succeeded())
        throw std::runtime_error(localizedDescription(outcome.error).toStdString());
    return std::move(*outcome.value);
}

QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

QStringList idsOf(const QList<ConversationThreadSummary>& threads)
{
    QStringList ids;
    for (const auto& thread : threads)
        ids << thread.id.rawValue;
    return ids;
}

// A message ID of the service's own shape (24 hexadecimal digits).
QString clientMessageID()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(24);
}

struct Client {
    explicit Client(const test::DevService& service)
    {
        // Sign in as the seeded user with a plain request; the session manager keeps the tokens.
        APIAsyncClient http(service.baseUrl(), &sessionManager);
        const QJsonObject body{{"username_or_email", service.email()}, {"password", service.password()}};
        const APIResult result = valueOf(http.sendRequest(QStringLiteral("/auth/login"), QStringLiteral("POST"),
                                                          HeaderMap{{"Content-Type", "application/json"}},
                                                          QJsonDocument(body).toJson(QJsonDocument::Compact)));
        const QJsonObject session = QJsonDocument::fromJson(result.body).object();
        userID = session.value("user_id").toString();
        accessToken = session.value("access_token").toString();
        sessionManager.saveSession({accessToken, session.value("refresh_token").toString(),
                                    session.value("token_type").toString(), userID});

        ThreadModuleCoordinator::Options options;
        options.apiBaseURL = service.baseUrl();
        options.metadataBaseDirectory = folder.filePath(QStringLiteral("metadata"));
        coordinator = std::make_unique<ThreadModuleCoordinator>(&sessionManager, users, &controller, options);
    }

    const ThreadModuleUseCases& useCases() const { return coordinator->runtime()->useCases(); }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessionManager{std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults),
                                  users};
    PersistenceController controller{folder.filePath(QStringLiteral("Tarvo.sqlite"))};
    std::unique_ptr<ThreadModuleCoordinator> coordinator;
    QString userID;
    QString accessToken;
};

} // namespace

TEST(ThreadsEndToEndTest, ThreadsAreListedCreatedRenamedAndDeleted)
{
    test::DevService service;
    Client client(service);
    ASSERT_TRUE(client.coordinator->runtime());
    const auto& useCases = client.useCases();
    const QString user = client.userID;

    CreateConversationThreadInput input;
    input.llmProvider = QStringLiteral(" openai ");
    input.name = QStringLiteral("Plans");
    const ConversationThreadDetails created = valueOf(useCases.management.create->execute(user, input));
    const QString id = created.id.rawValue;
    EXPECT_EQ(created.name, "Plans");
    EXPECT_EQ(created.ownerUserID, user);
    EXPECT_EQ(idsOf(valueOf(useCases.catalog.loadLocal->execute(user))), QStringList{id});

    const ConversationThreadDetails renamed = valueOf(useCases.management.rename->execute(user, id, "  Trip to Oslo "));
    EXPECT_EQ(renamed.name, "Trip to Oslo");
    EXPECT_EQ(valueOf(useCases.catalog.loadLocal->execute(user)).first().name, "Trip to Oslo");

    // The service's catalogue lists it, and the cache holds what the page said.
    const ThreadCatalogPage page = valueOf(useCases.catalog.refreshPage->execute(user, 30, std::nullopt));
    EXPECT_TRUE(idsOf(page.threads).contains(id));
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(valueOf(useCases.catalog.loadLocal->execute(user)), page.threads);

    // The conversation reads from the cache; the thread has no messages yet.
    const ThreadConversationSnapshot snapshot = valueOf(useCases.conversation.load->execute(user, id, 30, false));
    EXPECT_EQ(snapshot.details.name, "Trip to Oslo");
    EXPECT_TRUE(snapshot.messages.messages.isEmpty());

    ASSERT_TRUE(runTask(finished(useCases.management.remove->execute(user, id))).succeeded());
    EXPECT_TRUE(valueOf(useCases.catalog.loadLocal->execute(user)).isEmpty());
    EXPECT_FALSE(idsOf(valueOf(useCases.catalog.refreshPage->execute(user, 30, std::nullopt)).threads).contains(id));
    // The service no longer has it: asking for it fails, the hidden row still answers locally.
    EXPECT_FALSE(runTask(useCases.conversation.load->execute(user, id, 30, true)).succeeded());
    EXPECT_TRUE(runTask(useCases.conversation.load->execute(user, id, 30, std::nullopt)).succeeded());
}

TEST(ThreadsEndToEndTest, ReplyToASocketMessageIsFoundInTheCacheAfterAReload)
{
    test::DevService service({QStringLiteral("--chunk-ms"), QStringLiteral("0")});
    Client client(service);
    ASSERT_TRUE(client.coordinator->runtime());
    const auto& useCases = client.useCases();
    const QString user = client.userID;

    CreateConversationThreadInput input;
    input.llmProvider = QStringLiteral("openai");
    const QString threadID = valueOf(useCases.management.create->execute(user, input)).id.rawValue;

    // The chat keeps its own message, pending, before it sends it.
    ConversationThreadMessage mine;
    mine.id = clientMessageID();
    mine.threadID = ConversationThreadID(threadID);
    mine.sender = ConversationThreadMessageSender::user;
    mine.createdAt = QDateTime::currentDateTimeUtc();
    ConversationThreadContentPart text;
    text.kind = ConversationThreadContentKind::text;
    text.text = QStringLiteral("What is the plan?");
    mine.content = {text};
    ASSERT_TRUE(runTask(finished(useCases.messages.persist->execute(user, mine, true))).succeeded());

    MessageStreamingService::Options options;
    const QUrl socketBase = service.wsBaseUrl();
    options.socketBaseURL = [socketBase] { return socketBase; };
    MessageStreamingService socket(options);
    std::optional<MessageResponse> reply;
    bool taskEnded = false;
    QStringList errors;
    socket.callbacks().onNewAssistantMessage = [&](const MessageResponse& message) { reply = message; };
    socket.callbacks().onEndTask = [&](const QJsonObject&) { taskEnded = true; };
    socket.callbacks().onError = [&](const QString& error) { errors << error; };
    std::optional<std::optional<AuthError>> connected;
    socket.connect(client.accessToken, [&](std::optional<AuthError> error) { connected = error; });
    ASSERT_TRUE(test::LoopbackServer::waitUntil([&] { return connected.has_value(); }));
    ASSERT_FALSE(*connected);

    SendMessageRequest request;
    request.model = QStringLiteral("gpt-test");
    request.modelName = QStringLiteral("GPT Test");
    request.threadID = threadID;
    request.userMessage = text.text.value();
    request.userWrapper = text.text.value();
    request.messageID = mine.id;
    request.summaryUpdateInstant = false;
    socket.sendMessage(request);
    ASSERT_TRUE(test::LoopbackServer::waitUntil([&] { return reply && taskEnded; }, 15'000))
        << errors.join(u'\n').toStdString();
    socket.disconnect();
    ASSERT_TRUE(reply->messageID);

    // The catalogue reports the thread's newer change, so the next local-first read refreshes it.
    valueOf(useCases.catalog.refreshPage->execute(user, 30, std::nullopt));
    const ThreadConversationSnapshot snapshot = valueOf(useCases.conversation.load->execute(user, threadID, 30, false));
    QStringList ids;
    for (const auto& message : snapshot.messages.messages)
        ids << message.id;
    EXPECT_EQ(ids, (QStringList{mine.id, *reply->messageID}));
    const ConversationThreadMessage& answer = snapshot.messages.messages.last();
    EXPECT_EQ(answer.sender, ConversationThreadMessageSender::assistant);
    ASSERT_FALSE(answer.content.isEmpty());
    EXPECT_TRUE(answer.content.first().text.value_or(QString()).contains(QStringLiteral("What is the plan?")));

    // Confirmed by the service: no longer pending, and still there after the next refresh.
    ASSERT_TRUE(runTask(finished(useCases.messages.markSynchronized->execute(user, threadID, mine.id))).succeeded());
    const ThreadConversationSnapshot again = valueOf(useCases.conversation.load->execute(user, threadID, 30, true));
    EXPECT_EQ(again.messages.messages.size(), 2);
    EXPECT_EQ(again.details.name, snapshot.details.name);
}
