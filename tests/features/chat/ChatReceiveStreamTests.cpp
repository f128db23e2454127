#include "ChatTestSupport.h"

#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/stream/ChatStreamPresenter.h"
#include "features/chat/stream/ManualStreamScheduler.h"
#include "features/workspace/domain/ChatAutomationCenter.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;
using namespace std::chrono_literals;

namespace {

using E = MessageStreamingEvent;

bool eventually(const std::function<bool()>& predicate, int ms = 3000)
{
    return LoopbackServer::waitUntil(predicate, ms);
}

void settle()
{
    eventually([] { return false; }, 50);
}

// Stores messages and metadata in memory; a save fails while `failSaves` is set.
class StoringRepository : public ScriptedThreadRepository {
public:
    QList<ConversationThreadMessage> saved;
    QList<ConversationThreadLocalMetadataUpdate> metadata;
    bool failSaves = false;

    QCoro::Task<void> persistMessage(QString, ConversationThreadMessage message, bool, platform::CancellationToken) override
    {
        if (failSaves)
            throw AuthError::unknown();
        saved << message;
        co_return;
    }
    QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString, ConversationThreadLocalMetadataUpdate update,
                                                              platform::CancellationToken) override
    {
        metadata << update;
        co_return ConversationThreadDetails{};
    }
    QCoro::Task<void> markMessageSynchronized(QString, QString, QString, platform::CancellationToken) override { co_return; }
};

struct ReceiveFixture : ChatFixture {
    std::shared_ptr<StoringRepository> store = std::make_shared<StoringRepository>();
    ManualStreamScheduler scheduler;
    std::unique_ptr<ChatViewModel> chat;

    explicit ReceiveFixture(bool wired = true)
    {
        chat = makeChat();
        chat->setStreamScheduler(&scheduler);
        if (wired)
            ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
                ->updateDependencies(ThreadModuleDependencies{"u1", ThreadModuleUseCases::make(store)});
    }
    void open(const QString& id, const QString& name = "Open")
    {
        Thread thread;
        thread.threadID = id;
        thread.name = name;
        chat->setThread(thread);
    }
    void cache(const QString& id, const QString& name = "Cached")
    {
        Thread thread;
        thread.threadID = id;
        thread.name = name;
        chat->cacheThread(thread);
    }
    // Delivered as the coordinator does: thread events only to a chat that holds the thread.
    void send(const MessageStreamingEvent& event)
    {
        const QString* threadID = nullptr;
        if (const auto* e = event.get<E::StartStream>())
            threadID = &e->threadID;
        else if (const auto* e = event.get<E::StreamContent>())
            threadID = &e->threadID;
        else if (const auto* e = event.get<E::EndStream>())
            threadID = &e->threadID;
        else if (const auto* e = event.get<E::ThreadCancelled>())
            threadID = &e->threadID;
        if (threadID && !chat->acceptsStreamEvents(*threadID))
            return;
        chat->handleStreamEvent(event);
    }
    void stream(const QString& threadID, const QString& type, std::optional<QString> content,
                QJsonObject event = {})
    {
        send(E::StreamContent{threadID, type, event, std::move(content)});
    }
    // The local store also hears of thread changes on its own; look for the one the event caused.
    bool hasMetadata(const std::function<bool(const ConversationThreadLocalMetadataUpdate&)>& matches) const
    {
        return std::any_of(store->metadata.begin(), store->metadata.end(), matches);
    }
    Thread cached(const QString& id) const { return *chat->cachedThread(id); }
    std::shared_ptr<ChatSubmissionState> submission() { return ChatSubmissionStateStore::state(chat.get()); }
};

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> pairs)
{
    QJsonObject result;
    for (const auto& pair : pairs)
        result.insert(pair.first, pair.second);
    return result;
}

} // namespace

// Each event changes the copies of its own thread only: the cached copy and, when open, the
// open thread.
TEST(ChatReceiveDispatchTest, EventsChangeTheirThreadsCopies)
{
    struct Case {
        const char* name;
        std::function<void(ReceiveFixture&)> act;
        std::function<void(ReceiveFixture&)> check;
    };
    const std::vector<Case> cases{
        {"start of the open thread",
         [](ReceiveFixture& f) {
             f.chat->setIncomingMessage("draft");
             f.send(E::StartStream{"t1", "m1"});
         },
         [](ReceiveFixture& f) {
             EXPECT_TRUE(f.chat->thread()->isReceivingStream);
             EXPECT_EQ(f.chat->thread()->messageProcessingStatus, MessageProcessingStatus::startStream);
             EXPECT_TRUE(f.chat->incomingMessage().isEmpty());
             EXPECT_FALSE(f.cached("t2").isReceivingStream);
         }},
        {"start of a cached thread leaves the composer",
         [](ReceiveFixture& f) {
             f.chat->setIncomingMessage("draft");
             f.send(E::StartStream{"t2", "m1"});
         },
         [](ReceiveFixture& f) {
             EXPECT_TRUE(f.cached("t2").isReceivingStream);
             EXPECT_FALSE(f.chat->thread()->isReceivingStream);
             EXPECT_EQ(f.chat->incomingMessage(), "draft");
         }},
        {"tool notice of a cached thread",
         [](ReceiveFixture& f) { f.stream("t2", "create_image", std::nullopt); },
         [](ReceiveFixture& f) {
             EXPECT_EQ(f.cached("t2").createContentStatus, CreateContentStatus::createImage);
             EXPECT_EQ(f.chat->createContentStatus(), CreateContentStatus::createImage);
             EXPECT_EQ(f.chat->thread()->createContentStatus, CreateContentStatus::content);
         }},
        {"tool call of a cached thread leaves the open thread alone",
         [](ReceiveFixture& f) { f.stream("t2", "tools_call", std::nullopt, object({{"type", "response.tool_call"}})); },
         [](ReceiveFixture& f) {
             EXPECT_EQ(f.cached("t2").taskSummaryBuilder->rawEventCount(), 1);
             settle();
             EXPECT_EQ(f.chat->thread()->threadID, "t1");
             EXPECT_FALSE(f.chat->errorMessage()) << "no reload was tried";
         }},
        {"tool call of the open thread reloads it",
         [](ReceiveFixture& f) { f.stream("t1", "tools_call", std::nullopt, object({{"type", "response.tool_call"}})); },
         // The scripted service has no conversation to give: the reload's failure shows.
         [](ReceiveFixture& f) { EXPECT_TRUE(eventually([&] { return f.chat->errorMessage().has_value(); })); }},
        {"unknown content type only reaches the task summary",
         [](ReceiveFixture& f) { f.stream("t1", "mystery", std::nullopt, object({{"type", "mystery"}})); },
         [](ReceiveFixture& f) {
             EXPECT_EQ(f.chat->createContentStatus(), CreateContentStatus::content);
             EXPECT_EQ(f.chat->thread()->taskSummaryBuilder->rawEventCount(), 1);
         }},
        {"thread type update",
         [](ReceiveFixture& f) { f.send(E::UpdateThread{object({{"thread_id", "t2"}, {"type", "project"}})}); },
         [](ReceiveFixture& f) {
             EXPECT_EQ(f.cached("t2").type, "project");
             EXPECT_TRUE(eventually([&] {
                 return f.hasMetadata([](const auto& u) { return u.kind == ConversationThreadKind::project; });
             }));
         }},
        {"thread type update with an unknown kind",
         [](ReceiveFixture& f) { f.send(E::UpdateThread{object({{"thread_id", "t1"}, {"type", "board"}})}); },
         [](ReceiveFixture& f) {
             EXPECT_EQ(f.chat->thread()->type, "board");
             EXPECT_TRUE(eventually([&] {
                 return f.hasMetadata([](const auto& u) { return u.kind == ConversationThreadKind::unknown; });
             }));
         }},
        {"thread type update without a string type is ignored",
         [](ReceiveFixture& f) { f.send(E::UpdateThread{object({{"thread_id", "t1"}, {"type", 3}})}); },
         [](ReceiveFixture& f) {
             EXPECT_FALSE(f.chat->thread()->type.has_value());
             settle();
             EXPECT_FALSE(f.hasMetadata([](const auto& u) { return u.kind.has_value(); }));
         }},
        {"cancellation keeps the composer and drops the cache entry",
         [](ReceiveFixture& f) {
             f.send(E::StartStream{"t2", "m1"});
             f.submission()->begin();
             f.send(E::ThreadCancelled{"t2"});
         },
         [](ReceiveFixture& f) {
             EXPECT_FALSE(f.chat->cachedThread("t2"));
             EXPECT_FALSE(f.chat->acceptsStreamEvents("t2"));
             EXPECT_EQ(f.submission()->phase(), ChatSubmissionState::Phase::idle);
         }},
        {"thread name with blanks is taken as it is",
         [](ReceiveFixture& f) {
             f.send(E::ThreadNameCreated{object({{"thread_id", "t1"}, {"thread_name", "  "}})});
         },
         [](ReceiveFixture& f) {
             EXPECT_EQ(f.chat->thread()->name, "  ");
             EXPECT_TRUE(eventually([&] {
                 return f.hasMetadata([](const auto& u) { return u.name == QString("  "); });
             }));
         }},
        {"an empty thread name is invalid",
         [](ReceiveFixture& f) { f.send(E::ThreadNameCreated{object({{"thread_id", "t1"}, {"thread_name", ""}})}); },
         [](ReceiveFixture& f) { EXPECT_EQ(f.chat->thread()->name, "Open"); }},
        {"connected",
         [](ReceiveFixture& f) {
             f.chat->setSocketConnected(false);
             f.send(E::Connected{});
         },
         [](ReceiveFixture& f) { EXPECT_TRUE(f.chat->socketConnected()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveFixture f;
        f.open("t1");
        f.cache("t2");
        c.act(f);
        c.check(f);
    }
}

TEST(ChatReceiveDispatchTest, OnlyThePaneThatHoldsAThreadReceivesItsEvents)
{
    ReceiveFixture f;
    auto other = f.makeChat();
    auto& service = f.service;
    f.open("t1");
    Thread shown;
    shown.threadID = "t9";
    other->setThread(shown);

    service->callbacks().onStartStream(StreamStartPayload{"t9", "m1"});
    ASSERT_TRUE(eventually([&] { return other->thread()->isReceivingStream; }));
    EXPECT_FALSE(f.chat->thread()->isReceivingStream);
    // A thread that is neither shown nor cached but is the one the chat addresses.
    f.chat->currentThread = Thread();
    f.chat->currentThread->threadID = "t5";
    EXPECT_TRUE(f.chat->acceptsStreamEvents(" t5 "));
    EXPECT_FALSE(f.chat->acceptsStreamEvents("  "));
}

TEST(ChatReceiveTaskEventsTest, CreateStartAndEndFoldIntoTheThreadsTask)
{
    ReceiveFixture f;
    f.open("t1");
    const QJsonObject created = object({{"type", "task_created"}});

    f.send(E::CreateTask{object({{"thread_id", "t1"}, {"task_id", 7}, {"event", created}})});
    const auto before = f.chat->thread()->taskSummaryBuilder;
    EXPECT_NE(before->taskId(), "7");

    const std::optional<QUuid> id = f.submission()->begin();
    f.send(E::CreateTask{object({{"thread_id", "t1"}, {"task_id", "task-1"}, {"event", created}})});
    const auto builder = f.chat->thread()->taskSummaryBuilder;
    EXPECT_NE(builder, before);
    EXPECT_EQ(builder->taskId(), "task-1");
    EXPECT_EQ(builder->rawEventCount(), 1);
    EXPECT_EQ(f.submission()->activeThreadID(), "t1");

    f.send(E::StartTask{object({{"thread_id", "t1"}, {"event", "not an object"}})});
    EXPECT_EQ(builder->rawEventCount(), 1);

    Thread executing = *f.chat->thread();
    executing.isTaskExecuting = true;
    executing.isReceivingStream = true;
    f.chat->setThread(executing);
    f.send(E::EndTask{object({{"thread_id", "t1"}, {"event", object({{"type", "task_completed"}})}})});
    EXPECT_EQ(builder->rawEventCount(), 2);
    EXPECT_FALSE(f.chat->thread()->isTaskExecuting);
    EXPECT_TRUE(f.chat->thread()->isReceivingStream);
    EXPECT_EQ(f.submission()->phase(), ChatSubmissionState::Phase::idle);
    Q_UNUSED(id)
}

TEST(ChatReceivePresentationTest, ChunksAreShownAtTheThrottledRateOnlyWhileFollowedLive)
{
    ReceiveFixture f;
    f.open("t1");
    f.cache("t2");
    f.send(E::StartStream{"t1", "m1"});
    f.send(E::StartStream{"t2", "m2"});
    const auto model = f.chat->streamPresenter().presentationModel("t1");

    f.stream("t1", "content", "Hel");
    EXPECT_EQ(model->snapshot().content, "Hel");
    f.scheduler.advance(50ms);
    f.stream("t1", "content", "lo");
    f.stream("t1", "reasoning_content", "data: [DONE]\n\n");
    f.stream("t1", "content", "data: [DONE]\n\n");
    EXPECT_EQ(model->snapshot().content, "Hel");
    EXPECT_EQ(f.scheduler.pendingCount(), 1);
    f.scheduler.advance(70ms);
    EXPECT_EQ(model->snapshot().content, "Hellodata: [DONE]\n\n");
    EXPECT_TRUE(model->snapshot().reasoning.isEmpty());

    // A thread that is only cached accumulates without showing anything.
    f.stream("t2", "content", "quiet");
    EXPECT_EQ(f.chat->streamPresenter().presentationModel("t2")->snapshot().content, "");
    EXPECT_EQ(f.chat->streamPresenter().accumulatedText("t2")->content, "quiet");
    // Scrolled away: nothing is shown until the return, then all of it at once.
    f.chat->setStreamViewportAtBottom(false);
    f.stream("t1", "content", "!");
    f.scheduler.advance(1s);
    EXPECT_EQ(model->snapshot().content, "Hellodata: [DONE]\n\n");
    f.chat->setStreamViewportAtBottom(true);
    f.scheduler.advance(160ms);
    EXPECT_EQ(model->snapshot().content, "Hellodata: [DONE]\n\n!");
}

TEST(ChatReceiveEndOfStreamTest, TheReplyBecomesAStoredAssistantMessage)
{
    ReceiveFixture f;
    f.open("t1");
    f.cache("t1");
    Model model;
    model.name = "chosen-model";
    f.chat->setSelectedModel(model);
    f.send(E::StartStream{"t1", "m1"});
    f.stream("t1", "content", "Answer\n##SEARCH: budget\n");
    f.stream("t1", "reasoning_content", "thinking");
    f.submission()->begin();

    f.send(E::EndStream{"t1", std::nullopt, "m1", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    const Thread& thread = *f.chat->thread();
    ASSERT_TRUE(thread.messages);
    ASSERT_EQ(thread.messages->size(), 1);
    const Message& message = thread.messages->first();
    EXPECT_EQ(message.sender, MessageSender::assistant);
    EXPECT_EQ(message.model, "chosen-model");
    EXPECT_FALSE(message.reasoning) << "no effort, no reasoning";
    EXPECT_EQ(message.content.first().wrapper, "Answer\n##SEARCH: budget\n");
    EXPECT_FALSE(message.content.first().text->contains("##SEARCH:"));
    EXPECT_FALSE(thread.isReceivingStream);
    EXPECT_EQ(thread.messageProcessingStatus, MessageProcessingStatus::endStream);
    EXPECT_TRUE(thread.streamingContent.isEmpty());
    EXPECT_FALSE(f.chat->cachedThread("t1"));
    EXPECT_FALSE(f.chat->backgroundTaskAlert()) << "the open, visible thread raises no alert";
    EXPECT_EQ(f.submission()->phase(), ChatSubmissionState::Phase::idle);
    EXPECT_FALSE(f.chat->streamPresenter().accumulatedText("t1"));
    EXPECT_EQ(ChatAutomationCenter::shared().state("t1").pendingDirectives, QStringList{"budget"});
    ASSERT_TRUE(eventually([&] { return !f.store->saved.isEmpty(); }));
    EXPECT_EQ(f.store->saved.first().id, "m1");

    // The service's copy of the same reply takes the place of the streamed one.
    MessageResponse response;
    response.messageID = "m1";
    response.threadID = "t1";
    response.sender = "system";
    response.timestamp = "2024-05-01T10:00:00+02:00";
    ContentPartResponse part;
    part.type = "text";
    part.text = "Stored answer";
    response.content = {part};
    f.send(E::NewAssistantMessage{response});
    ASSERT_EQ(f.chat->thread()->messages->size(), 1);
    const Message& replaced = f.chat->thread()->messages->first();
    EXPECT_EQ(replaced.sender, MessageSender::system);
    EXPECT_EQ(replaced.createdAt, QDateTime::fromString("2024-05-01T08:00:00Z", Qt::ISODate));
    EXPECT_EQ(replaced.content.first().text, "Stored answer");
    ChatAutomationCenter::shared().resetAutomationState("t1");
}

TEST(ChatReceiveEndOfStreamTest, IncompleteRepliesAndRepliesOffScreen)
{
    {
        SCOPED_TRACE("incomplete");
        ReceiveFixture f;
        f.open("t1");
        f.send(E::StartStream{"t1", "m1"});
        f.stream("t1", "content", "partial");
        f.send(E::EndStream{"t1", std::nullopt, "m1", std::nullopt, std::nullopt, std::nullopt, "incomplete"});
        EXPECT_TRUE(f.chat->thread()->messages->isEmpty());
        EXPECT_FALSE(f.chat->thread()->errorMessage.value_or("").isEmpty());
        EXPECT_EQ(f.chat->thread()->status, "incomplete");
        settle();
        EXPECT_TRUE(f.store->saved.isEmpty());
    }
    struct Case {
        const char* name;
        std::optional<QString> eventName;
        QString threadName;
        bool expectBackgroundText;
    };
    for (const Case& c : {Case{"event name", QString("  Trip  "), "Old", false},
                          Case{"thread name", std::nullopt, "Old", false},
                          Case{"blank event name", QString("   "), "Old", true}}) {
        SCOPED_TRACE(c.name);
        ReceiveFixture f;
        f.open("t1");
        f.cache("t2", c.threadName);
        f.send(E::StartStream{"t2", "m2"});
        f.stream("t2", "content", "done");
        f.send(E::EndStream{"t2", c.eventName, "m2", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        ASSERT_TRUE(f.chat->backgroundTaskAlert());
        const QString shown = f.chat->backgroundTaskAlert()->threadName;
        if (c.expectBackgroundText)
            EXPECT_TRUE(shown != "Old" && !shown.trimmed().isEmpty());
        else
            EXPECT_EQ(shown, c.eventName ? c.eventName->trimmed() : c.threadName);
        EXPECT_FALSE(f.chat->cachedThread("t2"));
        ASSERT_TRUE(eventually([&] { return !f.store->saved.isEmpty(); }));
    }
}

TEST(ChatReceiveEndOfStreamTest, WithoutAThreadModuleTheReplyIsDroppedButTheStreamEnds)
{
    ReceiveFixture f(false);
    f.open("t1");
    f.send(E::StartStream{"t1", "m1"});
    f.stream("t1", "content", "text");
    f.send(E::EndStream{"t1", "Name", "m1", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_TRUE(f.chat->thread()->messages->isEmpty());
    EXPECT_EQ(f.chat->thread()->name, "Name");
    EXPECT_FALSE(f.chat->thread()->isReceivingStream);
}

TEST(ChatReceiveEndOfStreamTest, AFailedSaveIsReported)
{
    ReceiveFixture f;
    f.store->failSaves = true;
    f.open("t1");
    f.send(E::StartStream{"t1", "m1"});
    f.send(E::EndStream{"t1", std::nullopt, "m1", std::nullopt, "high", std::nullopt, std::nullopt});
    ASSERT_TRUE(eventually([&] { return f.chat->errorMessage().has_value(); }));
    EXPECT_EQ(*f.chat->errorMessage(), "Unable to save the assistant response.");
    EXPECT_EQ(f.chat->thread()->messages->size(), 1);
    EXPECT_EQ(f.chat->thread()->messages->first().reasoning->effort, "high");
}

// Computer-use work may only come from the assistant: instructions in a user or system message
// are never queued.
TEST(ChatReceiveEndOfStreamTest, OnlyAssistantMessagesQueueComputerUse)
{
    for (const QString sender : {"assistant", "user", "system"}) {
        SCOPED_TRACE(sender.toStdString());
        const QString threadID = "cu-" + sender;
        ReceiveFixture f;
        f.open(threadID);
        MessageResponse response;
        response.messageID = "m1";
        response.threadID = threadID;
        response.sender = sender;
        ContentPartResponse part;
        part.type = "computer_use";
        ComputerUseInstruction instruction;
        instruction.action = "open_file";
        instruction.idempotencyKey = "key-1";
        part.computerUse = instruction;
        response.content = {part};
        f.send(E::NewAssistantMessage{response});
        const bool queued = !ChatAutomationCenter::shared().state(threadID).pendingComputerUseQueue.isEmpty();
        EXPECT_EQ(queued, sender == "assistant");
        ChatAutomationCenter::shared().resetAutomationState(threadID);
    }
}

// A lost connection or a failed reply ends the send: nothing waits for a stream that will never
// come, and the user is told.
TEST(ChatReceiveFailureTest, DisconnectAndErrorsFinishTheWaitingSubmission)
{
    for (const bool disconnect : {true, false}) {
        SCOPED_TRACE(disconnect ? "disconnect" : "error");
        ReceiveFixture f;
        f.open("t1");
        const std::optional<QUuid> id = f.submission()->begin();
        f.submission()->bindThreadID(*id, "t1");
        f.send(E::StartStream{"t1", "m1"});
        f.stream("t1", "create_image", std::nullopt);
        if (disconnect)
            f.send(E::Disconnected{});
        else
            f.send(E::Error{"model overloaded"});
        EXPECT_EQ(f.submission()->phase(), ChatSubmissionState::Phase::idle);
        EXPECT_FALSE(f.chat->thread()->isReceivingStream);
        EXPECT_EQ(f.chat->thread()->messageProcessingStatus, MessageProcessingStatus::waitaction);
        EXPECT_EQ(f.chat->createContentStatus(), CreateContentStatus::content);
        EXPECT_TRUE(f.chat->errorMessage().has_value());
        EXPECT_FALSE(f.chat->streamPresenter().accumulatedText("t1"));
    }
    // The error that follows the user's own stop is silent, the next one is not; with nothing
    // being sent an error only reaches the log.
    ReceiveFixture f;
    f.open("t1");
    f.chat->userStoppedStream = true;
    f.submission()->begin();
    f.send(E::Error{"stopped"});
    EXPECT_FALSE(f.chat->userStoppedStream);
    EXPECT_NE(f.submission()->phase(), ChatSubmissionState::Phase::idle);
    EXPECT_FALSE(f.chat->errorMessage());
    f.submission()->finish();
    f.send(E::Error{"late"});
    EXPECT_FALSE(f.chat->errorMessage());
}

// Without anything on this system to run them, queued instructions are reported as not run and
// leave the queue; none counts as executed.
TEST(ChatReceiveAutomationTest, EndOfTaskReportsInstructionsThatCannotRun)
{
    ReceiveFixture f;
    f.open("auto-1");
    MessageResponse response;
    response.messageID = "m1";
    response.threadID = "auto-1";
    ContentPartResponse part;
    part.type = "computer_use";
    ComputerUseInstruction instruction;
    instruction.action = "open_file";
    instruction.idempotencyKey = "key-1";
    part.computerUse = instruction;
    response.content = {part};
    f.send(E::NewAssistantMessage{response});
    f.send(E::EndTask{object({{"thread_id", "auto-1"}, {"event", object({{"type", "task_completed"}})}})});
    ASSERT_TRUE(eventually([&] { return f.chat->errorMessage().has_value(); }));
    const ChatAutomationCenter::State state = ChatAutomationCenter::shared().state("auto-1");
    EXPECT_TRUE(state.pendingComputerUseQueue.isEmpty());
    EXPECT_FALSE(state.currentComputerUseExecution);
    EXPECT_TRUE(state.executedComputerUseKeys.isEmpty());
    ChatAutomationCenter::shared().resetAutomationState("auto-1");
}
