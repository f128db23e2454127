#include "AppTestSupport.h"

#include "app/core/ThreadModuleDependencyRouter.h"
#include "backend/AppSessionCoordinator.h"
#include "backend/ImageRepository.h"
#include "features/chat/presentation/ChatViewModel.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/messages/domain/MessageStreamCoordinator.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::settle;

TEST(AccountRuntimeTest, TwoChatsShareTheAccountsSocketImagesAndTranscription)
{
    test::AppFixture fixture;
    const AccountScopedRuntime& runtime = fixture.app->accountRuntime();
    ChatViewModel* main = runtime.chatVM.get();
    ChatViewModel* quick = runtime.flatChatVM.get();
    ASSERT_TRUE(main && quick);
    EXPECT_NE(main, quick);
    for (ChatViewModel* chat : {main, quick}) {
        EXPECT_EQ(chat->messageStreamCoordinator(), runtime.messageStreamCoordinator.get());
        EXPECT_EQ(chat->imageRepository().get(), runtime.imageRepository.get());
        EXPECT_EQ(chat->transcribeUseCase(), runtime.transcribeUseCase);
        EXPECT_FALSE(chat->thread());
        EXPECT_TRUE(chat->socketConnected());
        EXPECT_TRUE(chat->hasMore());
    }
    // Both listen from construction on.
    EXPECT_EQ(runtime.messageStreamCoordinator->listenerCount(), 2);
}

TEST(AccountRuntimeTest, ThreadModuleReachesTheChatsOfEveryRuntime)
{
    test::AppFixture fixture;
    AppViewModel& app = *fixture.app;
    fixture.signIn(QStringLiteral("user-a"));
    ThreadModuleDependencyRouter router(app);
    QSignalSpy replaced(&router, &ThreadModuleDependencySink::dependencyTargetsReplaced);

    const ThreadModuleDependencies dependencies{QStringLiteral("user-a"), {}};
    router.applyThreadModuleDependencies(dependencies);
    for (ChatViewModel* chat : {app.chatVM(), app.flatChatVM()}) {
        const auto& given = ChatThreadModuleRuntimeStateStore::runtimeState(chat)->dependencies();
        ASSERT_TRUE(given);
        EXPECT_EQ(given->userID, QStringLiteral("user-a"));
    }

    // At the end the chats are cleared before they are replaced; the new ones are announced so
    // that the thread module can hand itself over again.
    QPointer<ChatViewModel> oldMain = app.chatVM();
    oldMain->setErrorMessage(QStringLiteral("left over"));
    bool clearedBeforeReplacement = false;
    QObject::connect(&app, &AppViewModel::accountRuntimeInstalled, &app, [&] {
        clearedBeforeReplacement = oldMain && !oldMain->errorMessage()
            && !ChatThreadModuleRuntimeStateStore::runtimeState(oldMain.data())->dependencies();
    });
    app.appSessionCoordinator().endSession(AccountSessionEndReason::manualSignOut());
    EXPECT_TRUE(clearedBeforeReplacement);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_NE(app.chatVM(), oldMain.data());
    EXPECT_FALSE(ChatThreadModuleRuntimeStateStore::runtimeState(app.chatVM())->dependencies());
    settle();
    EXPECT_TRUE(oldMain.isNull());
}
