// The per-chat runtime state: its store, the install of a user's thread module, and the
// background work its observations drive (pending messages marked synchronised once the service
// has acknowledged them and their thread is quiet; the shown thread's metadata written into the
// cache), over the real thread module in a temporary store.
#include "ChatRuntimeTestSupport.h"

#include "features/chat/runtime/ChatSubmissionState.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

const QString u1 = QStringLiteral("u1");

struct Chat {
    ThreadModule module;
    FakeChat chat;
    std::shared_ptr<ChatThreadModuleRuntimeState> state = chat.state();
    std::shared_ptr<ChatSubmissionState> submission = ChatSubmissionStateStore::state(&chat);

    Chat() { module.cacheThread(QStringLiteral("t1")); }

    // The user sends m1 in t1: the submission runs and the thread works on the user's message.
    QUuid send(const QString& threadID = QStringLiteral("t1"), const QString& messageID = QStringLiteral("m1"))
    {
        const QUuid id = *submission->begin();
        chat.publish(chatThread(threadID, {chatMessage(messageID, MessageSender::user)}, messageID));
        settle();
        return id;
    }
    void persistPending(const QString& threadID, const QString& messageID)
    {
        Message message = chatMessage(messageID, MessageSender::user);
        message.threadID = threadID;
        module.run(module.repository->persistMessage(u1, makeRecord(message), true, {}));
    }
    static ConversationThreadMessage makeRecord(const Message& message);
};

} // namespace

#include "features/chat/runtime/ChatThreadRecordMapping.h"

ConversationThreadMessage Chat::makeRecord(const Message& message)
{
    return makeThreadMessage(message, *message.threadID);
}

TEST(ChatThreadModuleRuntimeStateTest, StoreGivesOneStatePerLiveChat)
{
    auto first = std::make_unique<FakeChat>();
    FakeChat second;
    const auto state = first->state();
    EXPECT_EQ(first->state(), state);
    EXPECT_NE(second.state(), state);
    EXPECT_EQ(state->owner(), first.get());

    const qsizetype before = ChatThreadModuleRuntimeStateStore::size();
    std::weak_ptr<ChatThreadModuleRuntimeState> weak = state;
    first.reset();
    EXPECT_EQ(state->owner(), nullptr);
    second.state(); // any lookup prunes the released chat's state
    EXPECT_EQ(ChatThreadModuleRuntimeStateStore::size(), before - 1);
}

TEST(ChatThreadModuleRuntimeStateTest, SameUserKeepsBookkeepingAnotherUserClearsIt)
{
    struct Case {
        const char* name;
        std::optional<QString> nextUser;
        bool keeps;
    };
    const Case cases[] = {
        {"same user again", u1, true},
        {"another user", QStringLiteral("u2"), false},
        {"signed out", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chat chat;
        chat.state->updateDependencies(chat.module.dependencies());
        chat.module.repository->metadataGate.isOpen = false; // the metadata write stays running
        chat.chat.publish(chatThread("t1"));
        settle();
        chat.state->recordPendingMessage("t1", "m1");
        chat.state->messageCursor = ThreadMessageCursor{QDateTime::currentDateTimeUtc(), "m0"};
        ChatTaskHandle conversation, history, tokens;
        chat.state->conversationTask = conversation;
        chat.state->historyTask = history;
        chat.state->contextTokenTasks.insert("t1", tokens);
        chat.state->conversationRequestID = QUuid::createUuid();
        const auto metadataTask = chat.state->runtimeTasks().value(ChatThreadModuleRuntimeState::metadataTaskKey("t1"));

        chat.state->updateDependencies(c.nextUser ? std::optional(chat.module.dependencies(*c.nextUser)) : std::nullopt);

        EXPECT_EQ(chat.state->pendingMessageThreadIDs().contains("m1"), c.keeps);
        EXPECT_EQ(chat.state->messageCursor.has_value(), c.keeps);
        for (const ChatTaskHandle& task : {conversation, history, tokens, metadataTask})
            EXPECT_EQ(task.isCancelled(), !c.keeps);
        EXPECT_EQ(chat.state->conversationRequestID.has_value(), c.keeps);
        EXPECT_EQ(chat.state->runtimeTasks().isEmpty(), !c.keeps);
        EXPECT_EQ(chat.state->isObserving(), c.nextUser.has_value());
        EXPECT_EQ(chat.state->dependencies().has_value(), c.nextUser.has_value());
        chat.module.repository->metadataGate.open();
    }
}

TEST(ChatThreadModuleRuntimeStateTest, ObservationsStartOnceAndStopWithoutDependencies)
{
    Chat chat;
    chat.state->updateDependencies(chat.module.dependencies());
    chat.state->updateDependencies(chat.module.dependencies());
    EXPECT_EQ(chat.chat.subscriptions, 1);

    chat.state->updateDependencies(std::nullopt);
    EXPECT_FALSE(chat.state->isObserving());
    chat.chat.publish(chatThread("t1"));
    settle();
    EXPECT_EQ(chat.module.repository->count("updateLocalMetadata"), 0);

    chat.state->updateDependencies(chat.module.dependencies());
    EXPECT_EQ(chat.chat.subscriptions, 2);
}

TEST(ChatThreadModuleRuntimeStateTest, OnlyTheUsersOwnMessageOfABusyThreadIsRecorded)
{
    struct Case {
        const char* name;
        bool submitting;
        bool streaming;
        MessageSender sender;
        QString workingID;
        bool recorded;
    };
    const Case cases[] = {
        {"a send of the user's message", true, false, MessageSender::user, "m1", true},
        {"blanks around the working ID", true, false, MessageSender::user, "  m1\n", true},
        {"a reply streaming without a send", false, true, MessageSender::user, "m1", true},
        {"a quiet thread", false, false, MessageSender::user, "m1", false},
        {"the assistant's message while streaming", false, true, MessageSender::assistant, "m1", false},
        {"a working ID the thread does not hold", true, false, MessageSender::user, "m9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chat chat;
        chat.state->updateDependencies(chat.module.dependencies());
        if (c.submitting)
            chat.submission->begin();
        Thread thread = chatThread("t1", {chatMessage("m1", c.sender)}, c.workingID);
        thread.isReceivingStream = c.streaming;
        chat.chat.publish(thread);
        settle();
        EXPECT_EQ(chat.state->pendingMessageThreadIDs().value("m1"), c.recorded ? "t1" : "");
    }
}

TEST(ChatThreadModuleRuntimeStateTest, AMessageIsMarkedSynchronisedOnlyOnceAcknowledgedAndQuiet)
{
    Chat chat;
    chat.state->updateDependencies(chat.module.dependencies());
    chat.persistPending("t1", "m1");
    const QUuid submission = chat.send();
    ASSERT_EQ(chat.state->pendingMessageThreadIDs().value("m1"), "t1");

    // The send ends without word from the service (the socket dropped): the quiet thread alone
    // does not prove the service has the message.
    chat.submission->finish(submission);
    settle();
    EXPECT_EQ(chat.module.repository->count("markMessageSynchronized"), 0);

    // The stream starts: acknowledged, but the thread is busy with the reply.
    Thread streaming = *chat.chat.thread;
    streaming.isReceivingStream = true;
    chat.chat.publish(streaming);
    settle();
    chat.state->confirmPendingMessage("t1", "m1");
    settle();
    EXPECT_EQ(chat.module.repository->count("markMessageSynchronized"), 0);

    // The reply ends: the message is marked synchronised in the bookkeeping.
    streaming.isReceivingStream = false;
    chat.chat.publish(streaming);
    waitUntil([&] { return chat.state->pendingMessageThreadIDs().isEmpty(); });
    EXPECT_EQ(chat.module.repository->calls.filter("markMessageSynchronized"),
              QStringList{"markMessageSynchronized t1 m1"});
    EXPECT_TRUE(chat.module.pendingIDs("t1").isEmpty());
    EXPECT_FALSE(chat.state->runtimeTasks().contains("sync::t1::m1"));
}

TEST(ChatThreadModuleRuntimeStateTest, AnAcknowledgementBeforeTheRecordCounts)
{
    Chat chat;
    chat.state->updateDependencies(chat.module.dependencies());
    chat.chat.cachedThreads.insert("t2", chatThread("t2"));
    chat.state->confirmPendingMessage("t2", "m2");
    chat.state->recordPendingMessage("t2", "m2");
    waitUntil([&] { return chat.state->pendingMessageThreadIDs().isEmpty(); });
}

TEST(ChatThreadModuleRuntimeStateTest, ACachedQuietThreadSyncsWhileAnotherThreadSends)
{
    Chat chat;
    chat.state->updateDependencies(chat.module.dependencies());
    chat.module.repository->markGate.isOpen = false;
    chat.chat.cachedThreads.insert("t2", chatThread("t2"));
    const QUuid submission = chat.send();
    chat.submission->bindThreadID(submission, "t1");
    chat.state->confirmPendingMessage("t1", "m1");
    chat.state->recordPendingMessage("t2", "m2");
    chat.state->confirmPendingMessage("t2", "m2");
    chat.state->flushPendingMessageSyncs(); // a second flush starts no second task
    settle();

    EXPECT_EQ(chat.module.repository->calls.filter("markMessageSynchronized"),
              QStringList{"markMessageSynchronized t2 m2"});
    EXPECT_EQ(chat.state->runtimeTasks().keys(), QList<QString>{"sync::t2::m2"});
    chat.module.repository->markGate.open();
    waitUntil([&] { return !chat.state->pendingMessageThreadIDs().contains("m2"); });
    EXPECT_TRUE(chat.state->pendingMessageThreadIDs().contains("m1"));
}

TEST(ChatThreadModuleRuntimeStateTest, AFailedSyncKeepsTheMessagePendingForTheNextFlush)
{
    Chat chat;
    chat.state->updateDependencies(chat.module.dependencies());
    chat.chat.cachedThreads.insert("t2", chatThread("t2"));
    chat.module.repository->failMark = true;
    chat.state->confirmPendingMessage("t2", "m2");
    chat.state->recordPendingMessage("t2", "m2");
    waitUntil([&] { return chat.state->runtimeTasks().isEmpty(); });
    EXPECT_TRUE(chat.state->pendingMessageThreadIDs().contains("m2"));

    chat.module.repository->failMark = false;
    chat.state->flushPendingMessageSyncs();
    waitUntil([&] { return chat.state->pendingMessageThreadIDs().isEmpty(); });
    EXPECT_EQ(chat.module.repository->count("markMessageSynchronized"), 2);
}

TEST(ChatThreadModuleRuntimeStateTest, MetadataIsWrittenOncePerChangeAndOnlyWhatTheThreadStates)
{
    Chat chat;
    chat.module.cacheThread("p1", ConversationThreadKind::project, QStringLiteral("proj"), "Report");
    chat.state->updateDependencies(chat.module.dependencies());

    // A thread value made before its record arrived states no type and no project.
    Thread bare = chatThread("p1");
    bare.type.reset();
    bare.name = QStringLiteral("Report v2");
    chat.chat.publish(bare);
    waitUntil([&] { return chat.state->projectedMetadataFingerprint().has_value(); });
    std::optional<ConversationThreadDetails> cached = chat.module.cached("p1");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->name, "Report v2");
    EXPECT_EQ(cached->kind, ConversationThreadKind::project);
    EXPECT_EQ(cached->projectID, QStringLiteral("proj"));

    // Republishing the same metadata writes nothing; a rename writes once more.
    settle();
    const qsizetype writes = chat.module.repository->count("updateLocalMetadata");
    chat.chat.publish(bare);
    settle();
    EXPECT_EQ(chat.module.repository->count("updateLocalMetadata"), writes);
    bare.name = QStringLiteral("Report v3");
    bare.status = QStringLiteral("intask");
    chat.chat.publish(bare);
    waitUntil([&] {
        return chat.module.repository->count("updateLocalMetadata") == writes + 1 && chat.state->runtimeTasks().isEmpty();
    });
    cached = chat.module.cached("p1");
    EXPECT_EQ(cached->name, "Report v3");
    EXPECT_EQ(cached->status, QStringLiteral("intask"));
    EXPECT_EQ(cached->projectID, QStringLiteral("proj"));

    // No thread on screen forgets the fingerprint, so showing it again writes again.
    chat.chat.publish(std::nullopt);
    settle();
    EXPECT_FALSE(chat.state->projectedMetadataFingerprint());
}

TEST(ChatThreadModuleRuntimeStateTest, AWriteFinishingAfterASwitchStoresNoFingerprint)
{
    Chat chat;
    chat.state->updateDependencies(chat.module.dependencies());
    chat.module.repository->metadataGate.isOpen = false;
    chat.chat.publish(chatThread("t1"));
    settle();
    ASSERT_TRUE(chat.state->runtimeTasks().contains("metadata::t1"));
    // The chat shows another thread by the time the write of t1 completes.
    chat.chat.thread = chatThread("t2");
    chat.module.repository->metadataGate.open();
    waitUntil([&] { return chat.module.cached("t1")->name == "Plans"; });
    settle();
    EXPECT_FALSE(chat.state->projectedMetadataFingerprint());
}

TEST(ChatThreadModuleRuntimeStateTest, TheMetadataUpdateCarriesOnlyStatedFields)
{
    Thread thread = chatThread("t1");
    thread.name = QString();
    thread.type = QStringLiteral("holiday");
    ConversationThreadLocalMetadataUpdate update = ChatThreadModuleRuntimeState::metadataUpdate(thread);
    EXPECT_FALSE(update.name);
    EXPECT_FALSE(update.kind);
    EXPECT_FALSE(update.updatesProjectID);
    EXPECT_FALSE(update.updatedAt);
    EXPECT_FALSE(update.isRealtimeActive);

    thread.type = QStringLiteral("event");
    thread.projectID = QStringLiteral("p");
    update = ChatThreadModuleRuntimeState::metadataUpdate(thread);
    EXPECT_EQ(update.kind, ConversationThreadKind::event);
    EXPECT_TRUE(update.updatesProjectID);
    EXPECT_EQ(update.projectID, QStringLiteral("p"));

    Thread same = thread;
    same.messages = QList<Message>{chatMessage("m1", MessageSender::user)};
    EXPECT_EQ(ChatThreadModuleRuntimeState::metadataFingerprint(same), ChatThreadModuleRuntimeState::metadataFingerprint(thread));
    same.projectID.reset();
    EXPECT_NE(ChatThreadModuleRuntimeState::metadataFingerprint(same), ChatThreadModuleRuntimeState::metadataFingerprint(thread));
}
