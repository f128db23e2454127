// The small per-chat and per-pane state objects: the send in progress, the composer's state and
// the side-task slots with their process-wide tables.
#include "features/chat/runtime/ChatComposerState.h"
#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmor;
using Phase = ChatSubmissionState::Phase;

TEST(ChatSubmissionStateTest, OneSendAtATimeAndOnlyTheCurrentOneActs)
{
    ChatSubmissionState state;
    QSignalSpy notices(&state, &ChatSubmissionState::changed);
    const std::optional<QUuid> first = state.begin();
    ASSERT_TRUE(first);
    EXPECT_FALSE(state.begin());
    EXPECT_TRUE(state.isCurrentSubmission(*first));

    state.bindThreadID(QUuid::createUuid(), "t9"); // not the current submission
    state.bindThreadID(*first, "");
    EXPECT_FALSE(state.activeThreadID());
    state.bindThreadID(*first, "  ");
    EXPECT_EQ(state.activeThreadID(), QStringLiteral("  "));
    state.bindThreadID(*first, "t1");

    EXPECT_EQ(state.beginCancelling(), first);
    EXPECT_FALSE(state.beginCancelling());
    EXPECT_FALSE(state.isCurrentSubmission(*first));
    EXPECT_EQ(state.phase(), Phase::cancelling);

    state.finish(QUuid::createUuid()); // stale
    EXPECT_EQ(state.phase(), Phase::cancelling);
    state.finish(first);
    EXPECT_EQ(state.phase(), Phase::idle);
    EXPECT_FALSE(state.submissionID());
    EXPECT_FALSE(state.activeThreadID());
    state.finish(); // announced even when already idle
    EXPECT_EQ(notices.count(), 4);
}

TEST(ChatSubmissionStateTest, AFinishingEventEndsOnlyItsOwnSubmission)
{
    struct Case {
        const char* name;
        std::optional<QString> bound;
        QString eventThread;
        bool ends;
    };
    const Case cases[] = {
        {"another thread's reply", "t1", "t2", false},
        {"its own thread", "t1", "t1", true},
        {"not bound yet", std::nullopt, "t2", true},
        {"no thread named", std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatSubmissionState state;
        const QUuid id = *state.begin();
        if (c.bound)
            state.bindThreadID(id, *c.bound);
        state.finishMatching(c.eventThread);
        EXPECT_EQ(state.phase(), c.ends ? Phase::idle : Phase::submitting);
    }
    ChatSubmissionState idle;
    QSignalSpy notices(&idle, &ChatSubmissionState::changed);
    idle.finishMatching("t1");
    EXPECT_EQ(notices.count(), 0);
}

TEST(ChatSubmissionStateTest, EachChatHasItsOwnState)
{
    auto first = std::make_unique<QObject>();
    QObject second;
    const auto state = ChatSubmissionStateStore::state(first.get());
    EXPECT_EQ(ChatSubmissionStateStore::state(first.get()), state);
    EXPECT_NE(ChatSubmissionStateStore::state(&second), state);
    state->begin();
    std::weak_ptr<ChatSubmissionState> weak = state;
    first.reset();
    ChatSubmissionStateStore::state(&second);
    EXPECT_EQ(weak.use_count(), 1); // pruned: only this test still holds it
}

TEST(ChatComposerStateTest, StartsEmptyAndAnnouncesRealChanges)
{
    ChatComposerState state;
    EXPECT_EQ(state.draftText(), "");
    EXPECT_EQ(state.inputHeight(), 28.0);
    EXPECT_FALSE(state.isBrowserContextEnabled());
    EXPECT_EQ(state.pendingAttachmentCount(), 0);
    EXPECT_EQ(state.resetGeneration(), 0u);
    EXPECT_TRUE(state.showLastUserMessage());
    EXPECT_TRUE(state.canAutoClose());
    EXPECT_FALSE(state.showMusicPlayer());
    EXPECT_FALSE(state.fileImportError());

    ChatComposerState other;
    QSignalSpy changes(&state, &ChatComposerState::changed);
    state.setDraftText("hello");
    state.setDraftText("hello");
    state.setPendingAttachmentCount(-3);
    state.setFileImportError(ImportError::totalTooLarge());
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(state.pendingAttachmentCount(), 0);
    EXPECT_EQ(other.draftText(), "");
}

TEST(ChatThreadSupplementalRuntimeTest, SlotsCancelAloneOrAllTogether)
{
    QObject chat;
    const auto runtime = ChatThreadSupplementalRuntime::runtime(&chat);
    EXPECT_EQ(ChatThreadSupplementalRuntime::runtime(&chat), runtime);

    const ChatTaskHandle upload, share, mutationA, mutationB, hydration;
    runtime->uploadTask = upload;
    runtime->uploadRequestID = QUuid::createUuid();
    runtime->shareLinkTask = share;
    runtime->shareLinkRequestID = QUuid::createUuid();
    const QString keyA = ChatThreadSupplementalRuntime::messageKey(" t1 ", "m1\n");
    EXPECT_EQ(keyA, "t1|m1");
    runtime->favoriteMutationTasks = {{keyA, mutationA}, {"t1|m2", mutationB}};
    runtime->favoriteMutationRequestIDs = {{keyA, QUuid::createUuid()}, {"t1|m2", QUuid::createUuid()}};
    runtime->favoriteHydrationTasks = {{keyA, hydration}};
    runtime->favoriteHydrationRequestIDs = {{keyA, QUuid::createUuid()}};

    runtime->cancelFavoriteMutationTask(keyA);
    EXPECT_TRUE(mutationA.isCancelled());
    EXPECT_FALSE(mutationB.isCancelled());
    EXPECT_EQ(runtime->favoriteMutationRequestIDs.keys(), QList<QString>{"t1|m2"});

    ChatThreadSupplementalRuntime::removeRuntime(&chat);
    for (const ChatTaskHandle& task : {upload, share, mutationB, hydration})
        EXPECT_TRUE(task.isCancelled());
    EXPECT_FALSE(runtime->uploadRequestID || runtime->threadTasksRequestID || runtime->favoritePageRequestID ||
                 runtime->shareLinkRequestID);
    EXPECT_TRUE(runtime->favoriteMutationTasks.isEmpty() && runtime->favoriteMutationRequestIDs.isEmpty());
    EXPECT_TRUE(runtime->favoriteHydrationTasks.isEmpty() && runtime->favoriteHydrationRequestIDs.isEmpty());
    EXPECT_NE(ChatThreadSupplementalRuntime::runtime(&chat), runtime);
    ChatThreadSupplementalRuntime::removeRuntime(&chat);
}

TEST(ChatThreadSupplementalRuntimeTest, DeadChatsArePrunedOnlyOnceTheTableIsFull)
{
    std::vector<std::unique_ptr<QObject>> chats;
    while (ChatThreadSupplementalRuntime::tableSize() < ChatThreadSupplementalRuntime::pruneThreshold - 1) {
        chats.push_back(std::make_unique<QObject>());
        ChatThreadSupplementalRuntime::runtime(chats.back().get());
    }
    chats.clear(); // every chat of the table that this test added is gone
    QObject eighth, ninth;
    ChatThreadSupplementalRuntime::runtime(&eighth);
    EXPECT_EQ(ChatThreadSupplementalRuntime::tableSize(), ChatThreadSupplementalRuntime::pruneThreshold);
    ChatThreadSupplementalRuntime::runtime(&ninth);
    EXPECT_LT(ChatThreadSupplementalRuntime::tableSize(), ChatThreadSupplementalRuntime::pruneThreshold);
    ChatThreadSupplementalRuntime::removeRuntime(&eighth);
    ChatThreadSupplementalRuntime::removeRuntime(&ninth);
}

TEST(ChatThreadSupplementalRuntimeTest, AFavouriteIsBusyByItsTrimmedKey)
{
    const QSet<QString> busy{ChatThreadSupplementalRuntime::messageKey("t1", "m1")};
    struct Case {
        std::optional<QString> threadID;
        std::optional<QString> messageID;
        bool busy;
    };
    const QList<Case> cases{{QString(" t1\n"), QString(" m1 "), true},
                            {QString("t1"), std::nullopt, false},
                            {QString("t1"), QString("  "), false},
                            {std::nullopt, QString("m1"), false},
                            {QString("t2"), QString("m1"), false}};
    for (const Case& c : cases) {
        Message message;
        message.threadID = c.threadID;
        message.messageID = c.messageID;
        EXPECT_EQ(ChatThreadSupplementalRuntime::isFavoriteBusy(busy, message), c.busy)
            << c.threadID.value_or("-").toStdString() << "/" << c.messageID.value_or("-").toStdString();
    }
}
