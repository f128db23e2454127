// The chat's storage operations over the real thread module: storing a message (pending or not),
// finding a stored message page by page, and the change of user while one runs.
#include "ChatRuntimeTestSupport.h"

#include "features/chat/runtime/ChatThreadPersistence.h"
#include "features/threads/domain/ThreadModuleDomainError.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

Message userMessage(const QString& id, int minute)
{
    Message message = chatMessage(id, MessageSender::user);
    message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, minute), Qt::UTC);
    return message;
}

struct Persistence {
    ThreadModule module;
    FakeChat chat;
    std::shared_ptr<ChatThreadModuleRuntimeState> state = chat.state();

    // t1 cached from the service with a complete (empty) snapshot, so later loads stay local.
    Persistence()
    {
        module.api->answer("fetchThread", QJsonObject{{"thread_id", "t1"},
                                                      {"user_id", "u1"},
                                                      {"llm_provider", "openai"},
                                                      {"name", "Plans"},
                                                      {"created_at", "2024-05-01T09:00:00.000Z"},
                                                      {"updated_at", "2024-05-01T09:00:00.000Z"},
                                                      {"messages", QJsonArray{}}});
        module.value(module.repository->loadConversation("u1", "t1", true, 30, {}));
        module.repository->calls.clear();
    }
};

} // namespace

TEST(ChatThreadPersistenceTest, WithoutDependenciesNothingIsStored)
{
    Persistence p;
    auto persisted = runTask(persistChatThreadMessage(p.state, userMessage("m1", 1), "t1", true));
    auto loaded = runTask(loadChatThreadMessage(p.state, "t1", "m1", false));
    for (const auto& error : {persisted.errorAs<ThreadModuleDomainError>(), loaded.errorAs<ThreadModuleDomainError>()}) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ThreadModuleDomainError::Kind::localSnapshotUnavailable);
    }
    EXPECT_TRUE(p.module.repository->calls.isEmpty());
}

TEST(ChatThreadPersistenceTest, APendingMessageIsRecordedUnderItsThread)
{
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending" : "settled");
        Persistence p;
        p.state->updateDependencies(p.module.dependencies());
        Message message = userMessage("  m1 ", 1);
        message.messageID.reset();
        p.module.run(persistChatThreadMessage(p.state, message, "t1", pending));

        EXPECT_EQ(p.module.pendingIDs("t1").contains("m1"), pending);
        EXPECT_EQ(p.state->pendingMessageThreadIDs().value("m1"), pending ? "t1" : "");
        const auto found = p.module.value(loadChatThreadMessage(p.state, "t1", "m1", false));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->messageID, QStringLiteral("m1"));
        EXPECT_EQ(found->threadID, QStringLiteral("t1"));
    }
}

TEST(ChatThreadPersistenceTest, ASignOutWhileStoringEndsInCancellationButTheMessageStays)
{
    Persistence p;
    p.state->updateDependencies(p.module.dependencies());
    p.module.repository->persistGate.isOpen = false;
    auto task = persistChatThreadMessage(p.state, userMessage("m1", 1), "t1", true);
    settle();
    p.state->updateDependencies(std::nullopt);
    p.module.repository->persistGate.open();
    auto outcome = runTask(std::move(task));
    EXPECT_TRUE(outcome.errorAs<CancelledError>());
    EXPECT_TRUE(p.module.pendingIDs("t1").contains("m1"));
    EXPECT_TRUE(p.state->pendingMessageThreadIDs().isEmpty());
}

TEST(ChatThreadPersistenceTest, AStoredMessageIsFoundOnOlderLocalPages)
{
    Persistence p;
    p.state->updateDependencies(p.module.dependencies());
    for (int i = 1; i <= 5; ++i)
        p.module.run(persistChatThreadMessage(p.state, userMessage(QStringLiteral("m%1").arg(i), i), "t1", false));

    struct Case {
        const char* messageID;
        bool found;
        qsizetype olderPages; // pages of 2: [m4 m5] [m2 m3] [m1]
    };
    const Case cases[] = {{"m5", true, 0}, {"m2", true, 1}, {"m1", true, 2}, {"m9", false, 2}, {"m", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageID);
        p.module.repository->calls.clear();
        const auto found = p.module.value(loadChatThreadMessage(p.state, "t1", c.messageID, false, {}, 2));
        EXPECT_EQ(found.has_value(), c.found);
        if (found)
            EXPECT_EQ(found->id, c.messageID);
        EXPECT_EQ(p.module.repository->count("loadOlderMessages"), c.olderPages);
    }

    platform::CancellationSource cancel;
    cancel.cancel();
    auto cancelled = runTask(loadChatThreadMessage(p.state, "t1", "m1", false, cancel.token(), 2));
    EXPECT_FALSE(cancelled.succeeded());
}

TEST(ChatThreadPersistenceTest, LocalMetadataUpdatesAreDroppedQuietly)
{
    Persistence p;
    auto owner = std::make_unique<QObject>();
    ConversationThreadLocalMetadataUpdate update;
    update.threadID = ConversationThreadID("t1");
    update.name = QStringLiteral("Renamed");
    p.module.run(applyChatLocalMetadataUpdate(owner.get(), p.module.dependencies(), update));
    EXPECT_EQ(p.module.cached("t1")->name, "Renamed");

    update.threadID = ConversationThreadID("  ");
    p.module.run(applyChatLocalMetadataUpdate(owner.get(), p.module.dependencies(), update)); // refused, not thrown
    update.threadID = ConversationThreadID("t1");
    update.name = QStringLiteral("Too late");
    QPointer<QObject> gone = owner.get();
    owner.reset();
    p.module.run(applyChatLocalMetadataUpdate(gone, p.module.dependencies(), update));
    EXPECT_EQ(p.module.cached("t1")->name, "Renamed");
}
