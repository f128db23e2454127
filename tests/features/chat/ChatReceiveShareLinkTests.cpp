// Share links without an expiry: the same one-request-per-chat rules as links with a lifetime.
#include "ChatTestSupport.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/threads/data/ThreadShareLinkCache.h"
#include "features/threads/domain/ThreadModuleDomainError.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

TEST(ChatReceiveShareLinkTest, ALinkWithoutExpiryIsPublishedCachedAndReportedForTheLatestRequestOnly)
{
    ChatFixture fixture;
    auto repository = std::make_shared<ScriptedThreadRepository>();
    fixture.repository = repository;
    auto chat = fixture.makeChat();
    ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies());
    Thread open;
    open.threadID = "t1";
    chat->setThread(open);

    std::exception_ptr refused;
    chat->createShareLink("  ", std::nullopt, [&](auto, std::exception_ptr e) { refused = e; });
    EXPECT_TRUE(refused);
    EXPECT_FALSE(chat->isMutatingShareLink());

    QStringList completions;
    repository->shareHold.isOpen = false;
    chat->createShareLink("t1", std::nullopt, [&](auto, std::exception_ptr) { completions << "first"; });
    chat->createShareLink(" t1 ", std::nullopt, [&](std::optional<ShareLink> link, std::exception_ptr) {
        completions << "second:" + (link ? link->shareToken : QString());
    });
    EXPECT_TRUE(chat->isMutatingShareLink());
    repository->shareHold.open();
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return !chat->isMutatingShareLink(); }, 3000));
    EXPECT_EQ(completions, QStringList{"second:token-2"}) << "the superseded request never completes";
    ASSERT_TRUE(chat->shareLink());
    EXPECT_EQ(chat->shareLink()->shareToken, "token-2");
    EXPECT_FALSE(chat->shareLink()->expiresAt);
    EXPECT_TRUE(ThreadShareLinkCache(fixture.defaults).loadCachedShareLink("t1", "u1"));

    // With a lifetime the request names it.
    chat->createShareLink("t1", 3600, {});
    ASSERT_TRUE(LoopbackServer::waitUntil([&] { return !chat->isMutatingShareLink(); }, 3000));
    EXPECT_EQ(repository->shareCalls.last(), "create t1 3600");
}
