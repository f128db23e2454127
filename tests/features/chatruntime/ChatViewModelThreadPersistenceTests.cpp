// The runtime with a real chat view model: its published thread drives the background work, and
// a message merged into the shown or cached thread lands there in order.
#include "ChatRuntimeTestSupport.h"

#include "features/chat/presentation/ChatViewModel.h"
#include "features/chat/runtime/ChatSubmissionState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

std::unique_ptr<ChatViewModel> makeChat()
{
    return std::make_unique<ChatViewModel>(nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST(ChatViewModelThreadPersistenceTest, ThePublishedThreadDrivesTheRuntime)
{
    ThreadModule module;
    module.cacheThread("t1");
    auto chat = makeChat();
    const auto state = ChatThreadModuleRuntimeStateStore::runtimeState(chat.get());
    EXPECT_EQ(ChatThreadModuleRuntimeStateStore::runtimeState(chat.get()), state);
    state->updateDependencies(module.dependencies());

    const auto submission = ChatSubmissionStateStore::state(chat.get());
    const QUuid id = *submission->begin();
    Thread thread = chatThread("t1", {chatMessage("m1", MessageSender::user)}, QStringLiteral("m1"));
    thread.name = QStringLiteral("Renamed");
    chat->setThread(thread);
    waitUntil([&] { return module.cached("t1")->name == "Renamed"; });
    EXPECT_EQ(state->pendingMessageThreadIDs().value("m1"), "t1");

    state->confirmPendingMessage("t1", "m1");
    settle();
    EXPECT_TRUE(state->pendingMessageThreadIDs().contains("m1")); // the send still runs
    submission->finish(id);
    waitUntil([&] { return state->pendingMessageThreadIDs().isEmpty(); });

    std::weak_ptr<ChatThreadModuleRuntimeState> weak = state;
    chat.reset();
    auto other = makeChat();
    ChatThreadModuleRuntimeStateStore::runtimeState(other.get());
    // Only the test's own reference keeps the released chat's state now.
    EXPECT_EQ(weak.use_count(), 1);
}

TEST(ChatViewModelThreadPersistenceTest, MergingLandsInTheShownOrCachedThreadOnly)
{
    auto chat = makeChat();
    const QDateTime ten(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    Message early = chatMessage("m0", MessageSender::user);
    early.createdAt = ten.addSecs(-60);
    chat->setThread(chatThread("t1", {chatMessage("m1", MessageSender::user)}));
    chat->cacheThread(chatThread("t2", {}));

    QSignalSpy announced(chat.get(), &ChatViewModel::threadChanged);
    const auto shown = chat->mergeMessageIntoThread(early, "t1");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), 2);
    EXPECT_EQ(shown->first().id, "m0");
    EXPECT_EQ(chat->thread()->messageID, QStringLiteral("m0"));
    EXPECT_EQ(announced.count(), 1);

    const auto cached = chat->mergeMessageIntoThread(early, "t2");
    ASSERT_TRUE(cached);
    EXPECT_EQ(chat->cachedThreadsMap().value("t2").messageID, QStringLiteral("m0"));
    EXPECT_EQ(chat->cachedThreadsMap().value("t2").messages->size(), 1);

    EXPECT_FALSE(chat->mergeMessageIntoThread(early, "t3"));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_FALSE(chat->cachedThreadsMap().contains("t3"));
}
