#include "ChatTestSupport.h"

#include "backend/APIAsyncClient.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/journal/data/JournalAPI.h"
#include "features/journal/domain/TranscribeJournalAudioUseCase.h"
#include "features/models/domain/ModelSelection.h"
#include "features/realtime/domain/RealtimeNotificationCenter.h"
#include "features/threads/data/ThreadShareLinkCache.h"
#include "features/threads/domain/ThreadModuleDomainError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

bool eventually(const std::function<bool()>& predicate, int ms = 3000)
{
    return LoopbackServer::waitUntil(predicate, ms);
}

void settle()
{
    eventually([] { return false; }, 50);
}

Thread threadWith(const QString& id, MessageProcessingStatus status = MessageProcessingStatus::waitaction,
                  QDateTime updatedAt = QDateTime::currentDateTimeUtc())
{
    Thread thread;
    thread.threadID = id;
    thread.messageProcessingStatus = status;
    thread.updatedAt = updatedAt;
    return thread;
}

} // namespace

TEST(ChatViewModelStateTest, ChangeSignalsFireOnlyForRealChanges)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    Model model;
    model.modelID = "gpt";
    BackgroundTaskAlert alert{QUuid::createUuid(), "t1", "Plans", QDateTime::currentDateTimeUtc()};
    BrowserInputAttachmentState chip{"https://a.test", "A", "a.test", "https://a.test"};

    struct Case {
        const char* name;
        std::function<void()> set;
        void (ChatViewModel::*signal)();
    };
    const Case cases[] = {
        {"isLoading", [&] { chat->setIsLoading(true); }, &ChatViewModel::isLoadingChanged},
        {"errorMessage", [&] { chat->setErrorMessage(QString("x")); }, &ChatViewModel::errorMessageChanged},
        {"selectedModel", [&] { chat->setSelectedModel(model); }, &ChatViewModel::selectedModelChanged},
        {"event", [&] { chat->setEvent(Project{"p", "P"}); }, &ChatViewModel::eventChanged},
        {"generationTool", [&] { chat->setSelectedGenerationTool(GenerationTool::image(ImageGenerationTool::imagen4)); },
         &ChatViewModel::selectedGenerationToolChanged},
        {"alert", [&] { chat->setBackgroundTaskAlert(alert); }, &ChatViewModel::backgroundTaskAlertChanged},
        {"chip", [&] { chat->setBrowserInputAttachment(chip); }, &ChatViewModel::browserInputAttachmentChanged},
        {"recordingState", [&] { chat->setRecordingState(AudioRecordingState::failed("x")); },
         &ChatViewModel::recordingStateChanged},
    };
    for (const Case& c : cases) {
        QSignalSpy spy(chat.get(), c.signal);
        c.set();
        c.set();
        EXPECT_EQ(spy.count(), 1) << c.name;
    }

    // A failure with another text is a change; the same alert ID with other contents too.
    QSignalSpy states(chat.get(), &ChatViewModel::recordingStateChanged);
    chat->setRecordingState(AudioRecordingState::failed("y"));
    EXPECT_EQ(states.count(), 1);
    QSignalSpy alerts(chat.get(), &ChatViewModel::backgroundTaskAlertChanged);
    alert.threadName = "Renamed";
    chat->setBackgroundTaskAlert(alert);
    EXPECT_EQ(alerts.count(), 1);

    // The thread announces every assignment: its equality looks at the ID only.
    QSignalSpy threads(chat.get(), &ChatViewModel::threadChanged);
    chat->setThread(threadWith("t1"));
    chat->setThread(threadWith("t1"));
    EXPECT_EQ(threads.count(), 2);
}

TEST(ChatViewModelLifecycleTest, ClearStateReturnsToAFreshChatButForTheSocketFlag)
{
    ChatFixture fixture;
    LoopbackServer server;
    auto client = std::make_shared<APIAsyncClient>(server.baseUrl(), &fixture.sessions);
    auto transcribe = std::make_shared<TranscribeJournalAudioUseCase>(std::make_shared<JournalAPI>(client, "/journal"));
    FakeRecorder* recorder = nullptr;
    auto chat = fixture.makeChat(transcribe, [&](const VelmorAudioRecorder::Settings&) {
        auto made = std::make_unique<FakeRecorder>(fixture.folder.path());
        recorder = made.get();
        return made;
    });
    auto fresh = fixture.makeChat();
    EXPECT_TRUE(fresh->socketConnected());

    ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies());
    chat->setThread(threadWith("t1"));
    chat->currentThread = threadWith("t1");
    chat->cacheThread(threadWith("t2"));
    chat->setIsLoading(true);
    chat->setIsLoadingMore(true);
    chat->setHasMore(false);
    chat->setErrorMessage(QString("boom"));
    chat->setIncomingMessage("draft");
    chat->setStreamingContent("s");
    chat->setReasoningContent("r");
    chat->setCreateContentStatus(CreateContentStatus::createImage);
    chat->setIsAtBottom(false);
    Model model;
    model.modelID = "gpt";
    chat->setSelectedModel(model);
    chat->setProject(Project{"p", "P"});
    chat->setEvent(Project{"e", "E"});
    chat->setSelectedGenerationTool(GenerationTool::video(VideoGenerationTool::veo31));
    chat->setBackgroundTaskAlert(BackgroundTaskAlert{});
    chat->setContextTokenLoadStates({{"t1", ThreadContextTokenLoadState::loading()}});
    chat->setBrowserInputAttachment(BrowserInputAttachmentState{"u", "t", "h", "u"});
    chat->setSelectedImages({QImage(2, 2, QImage::Format_RGB32)});
    chat->setSelectedDocuments({SelectedDoc{QUuid::createUuid(), "a.pdf", "application/pdf", "x"}});
    chat->setShareLink(ShareLink{"s", "t", {}, {}});
    chat->setIsMutatingShareLink(true);
    chat->setIsUploadingAttachments(true);
    chat->setIsLoadingThreadTasks(true);
    chat->setFavoriteMessages({Message{}});
    chat->setIsLoadingFavorites(true);
    chat->setFavoriteMessagesHasMore(false);
    chat->setFavoriteMessagesNextCursor(QString("c"));
    chat->setFavoriteMessagesError(QString("e"));
    chat->setFavoriteMessageBusyKeys({"k"});
    chat->setAudioLevel(0.5);
    chat->userStoppedStream = true;
    chat->isPrimaryChatContentVisible = false;
    chat->favoriteMessagesThreadFilter = "t1";
    int transcriptions = 0;
    chat->onTranscriptionCompleted = [&](const QString&) { ++transcriptions; };

    chat->toggleRecording();
    ASSERT_TRUE(eventually([&] { return chat->recordingState() == AudioRecordingState::recording(); }));
    ASSERT_TRUE(recorder->recording);

    chat->clearState();

    EXPECT_FALSE(recorder->recording);
    EXPECT_TRUE(recorder->deleted);
    EXPECT_FALSE(chat->isRecordingTimerRunning());
    EXPECT_FALSE(chat->onTranscriptionCompleted);
    EXPECT_FALSE(ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->dependencies());
    EXPECT_FALSE(chat->socketConnected());
    EXPECT_FALSE(chat->currentThread);
    EXPECT_TRUE(chat->cachedThreadsMap().isEmpty());
    EXPECT_FALSE(chat->userStoppedStream);
    EXPECT_TRUE(chat->isPrimaryChatContentVisible);
    EXPECT_FALSE(chat->favoriteMessagesThreadFilter);
    EXPECT_FALSE(chat->isConnectingSocket());

#define SAME(getter) EXPECT_TRUE(chat->getter() == fresh->getter()) << #getter
    SAME(thread); SAME(isLoading); SAME(errorMessage); SAME(incomingMessage); SAME(streamingContent);
    SAME(reasoningContent); SAME(createContentStatus); SAME(isAtBottom); SAME(project); SAME(event); SAME(hasMore);
    SAME(isLoadingMore); SAME(selectedGenerationTool); SAME(backgroundTaskAlert); SAME(contextTokenLoadStates);
    SAME(browserInputAttachment); SAME(selectedImages); SAME(selectedDocuments); SAME(shareLink);
    SAME(isMutatingShareLink); SAME(isUploadingAttachments); SAME(isLoadingThreadTasks); SAME(favoriteMessages);
    SAME(isLoadingFavorites); SAME(favoriteMessagesHasMore); SAME(favoriteMessagesNextCursor);
    SAME(favoriteMessagesError); SAME(favoriteMessageBusyKeys); SAME(recordingState); SAME(audioLevel);
    SAME(recordingDuration);
#undef SAME
    EXPECT_FALSE(chat->selectedModel());

    settle();
    EXPECT_TRUE(server.requests().isEmpty()); // nothing was transcribed
    EXPECT_EQ(transcriptions, 0);
}

TEST(ChatViewModelSocketTest, ConnectsOnceAtATimeWithAValidToken)
{
    ChatFixture fixture;
    fixture.signIn("access-1");
    auto chat = fixture.makeChat();

    chat->connectSocket();
    chat->connectSocket();
    ASSERT_TRUE(eventually([&] { return fixture.service->tokens.size() == 1; }));
    settle();
    EXPECT_EQ(fixture.service->tokens, QStringList{"access-1"});
    EXPECT_TRUE(chat->isConnectingSocket());

    fixture.service->complete(AuthError::unknown());
    EXPECT_FALSE(chat->socketConnected());
    EXPECT_FALSE(chat->isConnectingSocket());

    chat->connectSocket();
    ASSERT_TRUE(eventually([&] { return fixture.service->tokens.size() == 2; }));
    fixture.service->complete();
    EXPECT_TRUE(chat->socketConnected());
}

TEST(ChatViewModelSocketTest, AnExpiringTokenIsRefreshedBeforeConnecting)
{
    struct Refresher : SessionRefreshProviding {
        QCoro::Task<AuthenticatedSession> refreshSession(QString) override
        {
            co_return AuthenticatedSession{"fresh-token", "refresh-2", "bearer", "u1"};
        }
    };
    ChatFixture fixture;
    fixture.sessions.setRefreshProvider(std::make_shared<Refresher>());
    // A JWT that expired an hour ago.
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    const QByteArray payload =
        QJsonDocument(QJsonObject{{"exp", double(QDateTime::currentSecsSinceEpoch() - 3600)}}).toJson(QJsonDocument::Compact);
    fixture.signIn(part(R"({"alg":"HS256"})") + "." + part(payload) + ".c2ln");

    auto chat = fixture.makeChat();
    chat->connectSocket();
    ASSERT_TRUE(eventually([&] { return fixture.service->tokens.size() == 1; }));
    EXPECT_EQ(fixture.service->tokens, QStringList{"fresh-token"});
}

TEST(ChatViewModelSocketTest, WithoutAStoredSessionTheSocketIsNotOpened)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    chat->connectSocket();
    ASSERT_TRUE(eventually([&] { return !chat->isConnectingSocket(); }));
    EXPECT_FALSE(chat->socketConnected());
    EXPECT_TRUE(fixture.service->tokens.isEmpty());
}

TEST(ChatViewModelSocketTest, DisconnectEventResetsTheStreamingState)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    Thread streaming = threadWith("t1", MessageProcessingStatus::streamMessage);
    streaming.isReceivingStream = true;
    streaming.streamingContent = "partial";
    streaming.streamingBuffer = "buf";
    streaming.reasoningContent = "why";
    streaming.createContentStatus = CreateContentStatus::reasoning;
    chat->setThread(streaming);
    chat->cacheThread(threadWith("t2"));

    fixture.service->callbacks().onDisconnected();
    ASSERT_TRUE(eventually([&] { return !chat->socketConnected(); }));
    const Thread& thread = *chat->thread();
    EXPECT_FALSE(thread.isReceivingStream);
    EXPECT_EQ(thread.messageProcessingStatus, MessageProcessingStatus::waitaction);
    EXPECT_TRUE(thread.streamingContent.isEmpty() && thread.streamingBuffer.isEmpty() && thread.reasoningContent.isEmpty());
    EXPECT_EQ(thread.createContentStatus, CreateContentStatus::content);
    EXPECT_TRUE(chat->cachedThreadsMap().isEmpty());
    EXPECT_FALSE(chat->acceptsStreamEvents("t2"));
}

TEST(ChatViewModelSocketTest, RefreshAfterActivation)
{
    struct Case {
        std::optional<QString> status; // none: no open thread
        bool connected;
        bool reloads;
        bool connects;
    };
    const Case cases[] = {
        {QString("intask"), true, true, false},
        {QString("intask"), false, true, true},
        {QString("completed"), true, false, false},
        {QString("completed"), false, false, true},
        {std::nullopt, true, false, false},
        {std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        ChatFixture fixture;
        fixture.signIn();
        int loads = 0;
        fixture.repository->conversation = [&](const QString& id) {
            ++loads;
            return snapshotOf(id, "intask");
        };
        auto chat = fixture.makeChat();
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies());
        if (c.status) {
            Thread open = threadWith("t1");
            open.status = c.status;
            chat->setThread(open);
        }
        chat->setSocketConnected(c.connected);
        QSignalSpy loading(chat.get(), &ChatViewModel::isLoadingChanged);
        chat->refreshAfterActivation();
        settle();
        ASSERT_TRUE(eventually([&] { return !chat->isLoading(); }));
        const std::string label = c.status.value_or("none").toStdString() + (c.connected ? " connected" : " down");
        // The reloaded thread still runs as a task: its polling refreshes it twice at once.
        EXPECT_EQ(loads, c.reloads ? 3 : 0) << label;
        EXPECT_EQ(fixture.service->tokens.size(), c.connects ? 1 : 0) << label;
        EXPECT_EQ(loading.count(), c.reloads ? 2 : 0) << label; // raised, then lowered
        if (c.reloads) {
            EXPECT_EQ(chat->thread()->name, "Plans") << label;
            EXPECT_EQ(chat->currentThread->threadID, "t1") << label;
            EXPECT_TRUE(chat->hasMore()) << label;
        }
    }
}

TEST(ChatViewModelThreadLoadTest, OnlyTheLatestLoadIsApplied)
{
    ChatFixture fixture;
    fixture.repository->conversation = [](const QString& id) { return snapshotOf(id); };
    fixture.repository->conversationHold.isOpen = false;
    auto chat = fixture.makeChat();
    ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies());

    chat->loadThread(" t1 ", false, true);
    chat->loadThread("t2", false, true);
    fixture.repository->conversationHold.open();
    ASSERT_TRUE(eventually([&] { return !chat->isLoading(); }));
    settle();
    EXPECT_EQ(chat->thread()->threadID, "t2");
    EXPECT_FALSE(chat->errorMessage());

    fixture.repository->conversation = nullptr; // the next load fails
    chat->loadThread("t3", false, true);
    ASSERT_TRUE(eventually([&] { return !chat->isLoading(); }));
    EXPECT_EQ(chat->errorMessage(), QString("Unable to load the chat. Please try again."));
    EXPECT_FALSE(chat->hasMore());
    EXPECT_EQ(chat->thread()->threadID, "t2"); // the previous thread stays on screen
}

TEST(ChatViewModelThreadCacheTest, FinishedRepliesAgeOutAfterTwoHours)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    const QDateTime now = QDateTime::fromString("2024-05-01T12:00:00Z", Qt::ISODate);
    chat->setClock([&] { return now; });

    chat->cacheThread(threadWith("old-running", MessageProcessingStatus::streamMessage, now.addDays(-3)));
    chat->cacheThread(threadWith("just-under", MessageProcessingStatus::endStream, now.addSecs(-7199)));
    chat->cacheThread(threadWith("future", MessageProcessingStatus::endStream, now.addSecs(600)));
    chat->cacheThread(threadWith("three-hours", MessageProcessingStatus::endStream, now.addSecs(-3 * 3600)));
    EXPECT_FALSE(chat->cachedThread("three-hours")); // stored and at once pruned

    chat->setClock([&] { return now.addSecs(1); });
    chat->cacheThread(threadWith("fresh"));
    QStringList kept = chat->cachedThreadsMap().keys();
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"fresh", "future", "old-running"}));
    EXPECT_TRUE(chat->acceptsStreamEvents("future"));
    EXPECT_FALSE(chat->acceptsStreamEvents("just-under"));

    // Without a thread module a load opens the cached copy, if there is one.
    chat->loadThread("missing", false, true);
    EXPECT_FALSE(chat->thread());
    EXPECT_FALSE(chat->isLoading());
    chat->loadThread(" fresh ", false, true);
    ASSERT_TRUE(chat->thread());
    EXPECT_EQ(chat->thread()->threadID, "fresh");
    EXPECT_FALSE(chat->hasMore()); // the cached copy holds no messages
}

TEST(ChatViewModelRealtimeTest, NotificationsNeedAStringThreadID)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    Thread open = threadWith("t1");
    open.threadInteractionMode = ThreadInteractionMode::audio;
    chat->setThread(open);
    chat->cacheThread(threadWith("t1"));

    auto& center = RealtimeNotificationCenter::instance();
    center.post(RealtimeNotificationCenter::realtimeThreadDeactivated, {{"threadID", 7}});
    center.post(RealtimeNotificationCenter::realtimeThreadDeactivated, {});
    settle();
    EXPECT_EQ(chat->thread()->threadInteractionMode, ThreadInteractionMode::audio);
    EXPECT_TRUE(chat->cachedThread("t1"));

    center.post(RealtimeNotificationCenter::realtimeThreadDeactivated, {{"threadID", QString("t1")}});
    ASSERT_TRUE(eventually([&] { return chat->thread()->threadInteractionMode == ThreadInteractionMode::text; }));
    EXPECT_FALSE(chat->cachedThread("t1"));
}

TEST(ChatViewModelRealtimeTest, SnapshotOfAThreadNotOnScreenGoesToTheCacheAsAudio)
{
    ChatFixture fixture;
    fixture.repository->conversation = [](const QString& id) { return snapshotOf(id); };
    auto chat = fixture.makeChat();
    chat->setThread(threadWith("shown"));

    // Signed out: nothing happens.
    RealtimeNotificationCenter::instance().post(RealtimeNotificationCenter::realtimeMessageAppended, {{"threadID", QString("t9")}});
    settle();
    EXPECT_FALSE(chat->cachedThread("t9"));

    ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies());
    RealtimeNotificationCenter::instance().post(RealtimeNotificationCenter::realtimeThreadActivated, {{"threadID", QString("t9")}});
    ASSERT_TRUE(eventually([&] { return chat->cachedThread("t9").has_value(); }));
    EXPECT_EQ(chat->cachedThread("t9")->threadInteractionMode, ThreadInteractionMode::audio);
    EXPECT_EQ(chat->thread()->threadID, "shown");

    // Another user signs in while a load runs: its result is dropped.
    fixture.repository->conversationHold.isOpen = false;
    RealtimeNotificationCenter::instance().post(RealtimeNotificationCenter::realtimeMessageAppended, {{"threadID", QString("t8")}});
    settle();
    ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies("u2"));
    fixture.repository->conversationHold.open();
    settle();
    EXPECT_FALSE(chat->cachedThread("t8"));
}

TEST(ChatViewModelShareLinkTest, OneRequestAtATime)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    chat->setThread(threadWith("t1"));

    // No user yet, and a blank thread: refused at once.
    std::exception_ptr refused;
    chat->startShareLinkCreation("t1", 60, [&](auto, std::exception_ptr e) { refused = e; });
    ASSERT_TRUE(refused);
    chat->startShareLinkCreation("  ", 60, [&](auto, std::exception_ptr e) { refused = e; });
    try {
        std::rethrow_exception(refused);
    } catch (const ThreadModuleDomainError& e) {
        EXPECT_EQ(e.kind(), ThreadModuleDomainError::Kind::missingThreadID);
    }
    EXPECT_FALSE(chat->isMutatingShareLink());

    ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())->updateDependencies(fixture.dependencies());
    fixture.repository->shareHold.isOpen = false;
    QStringList completions;
    chat->startShareLinkCreation(" t1 ", 60, [&](auto, std::exception_ptr) { completions << "first"; });
    chat->startShareLinkCreation("t1", 120, [&](std::optional<ShareLink> link, std::exception_ptr) {
        completions << "second:" + (link ? link->shareID : QString("none"));
    });
    EXPECT_TRUE(chat->isMutatingShareLink());
    ASSERT_TRUE(eventually([&] { return fixture.repository->shareCalls.size() == 2; }));
    fixture.repository->shareHold.open();
    ASSERT_TRUE(eventually([&] { return !chat->isMutatingShareLink(); }));
    settle();
    EXPECT_EQ(completions, QStringList{"second:share-t1"});
    ASSERT_TRUE(chat->shareLink());
    EXPECT_TRUE(ThreadShareLinkCache(fixture.defaults).loadCachedShareLink("t1", "u1"));

    // A lifetime of 0 reaches the task and fails there with the create message.
    std::exception_ptr invalid;
    chat->startShareLinkCreation("t1", 0, [&](auto, std::exception_ptr e) { invalid = e; });
    ASSERT_TRUE(eventually([&] { return invalid != nullptr; }));
    EXPECT_EQ(chat->errorMessage(), QString("Unable to create the share link. Please try again."));

    // Deleting another thread's link leaves the shown one; deleting the shown one clears it.
    bool deleted = false;
    chat->deleteShareLink("t2", [&](std::exception_ptr e) { deleted = !e; });
    ASSERT_TRUE(eventually([&] { return deleted; }));
    EXPECT_TRUE(chat->shareLink());
    deleted = false;
    chat->deleteShareLink("t1", [&](std::exception_ptr e) { deleted = !e; });
    ASSERT_TRUE(eventually([&] { return deleted; }));
    EXPECT_FALSE(chat->shareLink());
    EXPECT_FALSE(ThreadShareLinkCache(fixture.defaults).loadCachedShareLink("t1", "u1"));
    EXPECT_FALSE(chat->isMutatingShareLink());
}

TEST(ChatViewModelLastModelTest, SelectionRoundTripsThroughTheDefaults)
{
    ChatFixture fixture;
    auto chat = fixture.makeChat();
    chat->persistSelectedModel(std::nullopt);
    EXPECT_FALSE(fixture.defaults.contains(ChatViewModel::lastModelDataKey));

    Model model;
    model.modelID = "gpt-5";
    model.reasoningEffort = QStringList{"Low", "High"};
    model.selectedReasoningEffort = " high ";
    model.verbosity = QStringList{"short"};
    model.selectedVerbosity = "long";
    chat->persistSelectedModel(model);

    const ModelSelection stored = ModelSelection::fromJsonText(*fixture.defaults.data("LastSelectedModelData"));
    EXPECT_EQ(stored, (ModelSelection{"gpt-5", QString("High"), std::nullopt}));
    EXPECT_EQ(fixture.defaults.string("LastSelectedModelID"), QString("gpt-5"));
    const QJsonObject json = QJsonDocument::fromJson(*fixture.defaults.data("LastSelectedModelData")).object();
    EXPECT_FALSE(json.contains("selectVerbosity"));

    auto other = fixture.makeChat();
    Model later;
    later.modelID = "claude";
    other->persistSelectedModel(later);
    EXPECT_EQ(ModelSelection::fromJsonText(*fixture.defaults.data("LastSelectedModelData")),
              (ModelSelection{"claude", std::nullopt, std::nullopt}));
}
