#pragma once

#include "features/browser/presentation/BrowserViewModel.h"
#include "features/chat/domain/BackgroundTaskAlert.h"
#include "features/chat/runtime/ChatTaskHandle.h"
#include "features/chat/domain/BrowserInputAttachmentState.h"
#include "features/chat/domain/CreateContentStatus.h"
#include "features/chat/domain/SelectedDoc.h"
#include "features/chat/sending/PreparedOutgoingPayload.h"
#include "features/chat/sending/PromptTemplates.h"
#include "features/threads/domain/ConversationThreadUploadFile.h"
#include "features/threads/domain/MessageMode.h"
#include "features/messages/domain/Message.h"
#include "features/messages/domain/MessageStreamListener.h"
#include "features/models/domain/GenerationTool.h"
#include "features/models/domain/Model.h"
#include "features/projects/domain/Project.h"
#include "features/realtime/domain/AudioRecordingState.h"
#include "features/realtime/domain/VelmorAudioRecorder.h"
#include "features/threads/data/ShareLink.h"
#include "features/threads/domain/ConversationThreadLocalMetadataUpdate.h"
#include "features/threads/domain/Thread.h"
#include "features/threads/domain/ThreadMessageCursor.h"
#include "features/workspace/domain/ComputerUseExecutor.h"
#include "features/workspace/domain/WorkspaceSearchService.h"
#include "platform/Cancellation.h"
#include "rendering/presentation/ThreadContextTokenSummary.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velmor {

class ChatStreamPresentationHost;
struct ChatPollingRun;
class ChatStreamPresenter;
class ImageRepositoryProtocol;
struct ConversationThreadMessageUserState;
class StreamScheduler;
class MessageStreamCoordinator;
class ModelModuleCoordinator;
class SessionManager;
class TranscribeJournalAudioUseCase;
struct ThreadModuleDependencies;
using ChatThreadModuleDependencies = ThreadModuleDependencies;

namespace platform {
class UserDefaults;
}

// The observable state of one chat: the thread on screen, the text being composed and its
// attachments, the model and generation tool, paging, the socket status, the browser page offered
// as context, the share link, favourites, dictation and the notice of a finished background task.
//
// Lives on the GUI thread. Every published value has a getter, a setter and a `<name>Changed`
// signal that fires only when the value really changed; the one exception is `thread`, whose
// setter always announces, because Thread's equality compares IDs only while views need every
// change of the thread's contents.
//
// Its asynchronous work holds the view model through a QPointer and does nothing once it is gone;
// destroying the view model cancels what it started.
class ChatViewModel : public QObject, public MessageStreamScopedListener {
    Q_OBJECT
public:
    using BrowserInputAttachmentState = velmor::BrowserInputAttachmentState;
    using Clock = std::function<QDateTime()>;
    // A share-link request's end: the link (creation) or nothing (deletion), or the failure.
    using ShareLinkCompletion = std::function<void(std::optional<ShareLink> link, std::exception_ptr error)>;
    using ShareLinkDeletionCompletion = std::function<void(std::exception_ptr error)>;

    static inline const QString lastModelDataKey = QStringLiteral("LastSelectedModelData");
    static inline const QString lastModelIDKey = QStringLiteral("LastSelectedModelID");

    // Threads whose reply ended this long ago leave the thread cache.
    static constexpr qint64 cachedThreadMaxAgeSeconds = 7200;

    // The recorder comes from the system's default factory (none on this system yet).
    ChatViewModel(MessageStreamCoordinator* messageStreamCoordinator, SessionManager* sessionManager,
                  std::shared_ptr<ImageRepositoryProtocol> imageRepository,
                  std::shared_ptr<TranscribeJournalAudioUseCase> transcribeUseCase, QObject* parent = nullptr);
    // The recorder is made by `recorderFactory` when a transcription use case is given.
    ChatViewModel(MessageStreamCoordinator* messageStreamCoordinator, SessionManager* sessionManager,
                  std::shared_ptr<ImageRepositoryProtocol> imageRepository,
                  std::shared_ptr<TranscribeJournalAudioUseCase> transcribeUseCase,
                  AudioRecorderFactory recorderFactory, QObject* parent = nullptr);
    ~ChatViewModel() override;

    // The factory used by the first constructor: none available on this system yet.
    static AudioRecorderFactory defaultAudioRecorderFactory();

    // Published values.

    const std::optional<Thread>& thread() const { return m_thread; }
    void setThread(std::optional<Thread> thread);
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool value);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> value);
    const QString& incomingMessage() const { return m_incomingMessage; }
    void setIncomingMessage(QString value);
    const QString& streamingContent() const { return m_streamingContent; }
    void setStreamingContent(QString value);
    const QString& reasoningContent() const { return m_reasoningContent; }
    void setReasoningContent(QString value);
    CreateContentStatus createContentStatus() const { return m_createContentStatus; }
    void setCreateContentStatus(CreateContentStatus value);
    bool isAtBottom() const { return m_isAtBottom; }
    void setIsAtBottom(bool value);
    const std::optional<Model>& selectedModel() const { return m_selectedModel; }
    void setSelectedModel(std::optional<Model> value);
    const std::optional<Project>& project() const { return m_project; }
    void setProject(std::optional<Project> value);
    // The context of an event chat. QObject's own event(QEvent*) stays reachable beside it.
    using QObject::event;
    const std::optional<Project>& event() const { return m_event; }
    void setEvent(std::optional<Project> value);
    bool hasMore() const { return m_hasMore; }
    void setHasMore(bool value);
    bool isLoadingMore() const { return m_isLoadingMore; }
    void setIsLoadingMore(bool value);
    bool socketConnected() const { return m_socketConnected; }
    void setSocketConnected(bool value);
    const GenerationTool& selectedGenerationTool() const { return m_selectedGenerationTool; }
    void setSelectedGenerationTool(GenerationTool value);
    const std::optional<BackgroundTaskAlert>& backgroundTaskAlert() const { return m_backgroundTaskAlert; }
    void setBackgroundTaskAlert(std::optional<BackgroundTaskAlert> value);
    const QHash<QString, ThreadContextTokenLoadState>& contextTokenLoadStates() const { return m_contextTokenLoadStates; }
    void setContextTokenLoadStates(QHash<QString, ThreadContextTokenLoadState> value);
    const std::optional<BrowserInputAttachmentState>& browserInputAttachment() const { return m_browserInputAttachment; }
    void setBrowserInputAttachment(std::optional<BrowserInputAttachmentState> value);
    const QList<QImage>& selectedImages() const { return m_selectedImages; }
    void setSelectedImages(QList<QImage> value);
    const QList<SelectedDoc>& selectedDocuments() const { return m_selectedDocuments; }
    void setSelectedDocuments(QList<SelectedDoc> value);
    const std::optional<ShareLink>& shareLink() const { return m_shareLink; }
    void setShareLink(std::optional<ShareLink> value);
    bool isMutatingShareLink() const { return m_isMutatingShareLink; }
    void setIsMutatingShareLink(bool value);
    bool isUploadingAttachments() const { return m_isUploadingAttachments; }
    void setIsUploadingAttachments(bool value);
    bool isLoadingThreadTasks() const { return m_isLoadingThreadTasks; }
    void setIsLoadingThreadTasks(bool value);
    const QList<Message>& favoriteMessages() const { return m_favoriteMessages; }
    void setFavoriteMessages(QList<Message> value);
    bool isLoadingFavorites() const { return m_isLoadingFavorites; }
    void setIsLoadingFavorites(bool value);
    bool favoriteMessagesHasMore() const { return m_favoriteMessagesHasMore; }
    void setFavoriteMessagesHasMore(bool value);
    const std::optional<QString>& favoriteMessagesNextCursor() const { return m_favoriteMessagesNextCursor; }
    void setFavoriteMessagesNextCursor(std::optional<QString> value);
    const std::optional<QString>& favoriteMessagesError() const { return m_favoriteMessagesError; }
    void setFavoriteMessagesError(std::optional<QString> value);
    const QSet<QString>& favoriteMessageBusyKeys() const { return m_favoriteMessageBusyKeys; }
    void setFavoriteMessageBusyKeys(QSet<QString> value);
    const AudioRecordingState& recordingState() const { return m_recordingState; }
    void setRecordingState(AudioRecordingState value);
    double audioLevel() const { return m_audioLevel; }
    void setAudioLevel(double value);
    double recordingDuration() const { return m_recordingDuration; }
    void setRecordingDuration(double value);

    // Stored values that are not announced.

    const QHash<QString, Thread>& cachedThreadsMap() const { return m_cachedThreadsMap; }
    std::optional<Thread> cachedThread(const QString& threadID) const;
    bool userStoppedStream = false;
    std::optional<Thread> currentThread;
    QPointer<BrowserViewModel> browserViewModel() const { return m_browserViewModel; }
    bool isBrowserPaneVisible() const { return m_isBrowserPaneVisible; }
    // Set by the chat view shell: the transcript is on screen.
    bool isPrimaryChatContentVisible = true;
    bool isConnectingSocket() const { return m_isConnectingSocket; }
    std::optional<QString> favoriteMessagesThreadFilter;
    MessageStreamCoordinator* messageStreamCoordinator() const { return m_messageStreamCoordinator; }
    SessionManager* sessionManager() const { return m_sessionManager; }
    const std::shared_ptr<ImageRepositoryProtocol>& imageRepository() const { return m_imageRepository; }
    QPointer<ModelModuleCoordinator> modelModuleCoordinator;
    const std::shared_ptr<TranscribeJournalAudioUseCase>& transcribeUseCase() const { return m_transcribeUseCase; }
    VelmorAudioRecorder* audioRecorder() const { return m_audioRecorder.get(); }
    bool isRecordingTimerRunning() const;
    // Receives the text of each finished dictation; set by the composer.
    std::function<void(const QString&)> onTranscriptionCompleted;

    // Tests replace the wall clock of the thread cache.
    void setClock(Clock clock);
    // Tests replace the store of the last model choice (the standard defaults otherwise).
    void setUserDefaults(platform::UserDefaults* defaults);

    // The stream listener.
    void handleStreamEvent(const MessageStreamingEvent& event) override;
    // Whether this chat shows the thread or keeps it in its thread cache.
    bool acceptsStreamEvents(const QString& threadID) const override;

    // Lifecycle.

    // Returns the chat to an empty chat in place; listener, observers, recorder and the given
    // objects stay, so a cleared chat keeps receiving events.
    void clearState();
    // Cancels the chat's supplemental tasks and lowers their busy flags.
    void resetSupplementalState();

    // Socket and activation.

    // Opens the chat socket with a valid access token unless a connect is already under way.
    // Without a stored session the socket is not opened.
    void connectSocket();
    // Reloads an open thread that runs as a task, and reconnects when the socket is taken to be down.
    void refreshAfterActivation();

    // Thread loading.

    // Opens the thread in the chat: from the thread cache when the thread module is not wired,
    // else through a load task whose result is applied only while it is the latest request.
    void loadThread(QString threadID, bool forceRefresh, bool showLoading);
    // The cached thread of that ID after dropping the cache's stale entries.
    std::optional<Thread> lookUpCachedThread(const QString& threadID);

    // Thread cache, realtime updates and the disconnect reset.

    void cacheThread(const Thread& thread);
    QCoro::Task<> applyRealtimeConversationSnapshot(QString threadID);
    void handleRealtimeThreadDeactivated(const QString& threadID);
    void markSocketDisconnected();

    // Browser page attachment.

    void attachBrowserViewModel(BrowserViewModel* browser, bool isPaneVisible);
    void toggleBrowserContextAttachment();
    void refreshBrowserInputAttachment();
    std::optional<BrowserInputAttachmentState> makeBrowserInputAttachment() const;

    // The last model choice, for the next chat.
    void persistSelectedModel(const std::optional<Model>& model);

    // Dictation.

    void toggleRecording();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecordingAndTranscribe();
    // The silence path: hands the recorded audio to the transcription once per recording.
    void beginTranscription(QByteArray data);
    QCoro::Task<> transcribeAudio(QByteArray data);

    // Share links: one request per chat at a time; a newer one cancels the older, which then
    // never completes.
    void startShareLinkCreation(QString threadID, qint64 lifetimeSeconds, ShareLinkCompletion completion);
    // Without a lifetime the link never expires.
    void createShareLink(QString threadID, std::optional<qint64> lifetimeSeconds, ShareLinkCompletion completion);
    void deleteShareLink(QString threadID, ShareLinkDeletionCompletion completion);

    // Thread persistence through the thread module.
    QCoro::Task<> persistThreadMessage(Message message, QString threadID, bool pending);
    QCoro::Task<std::optional<Message>> loadThreadMessage(QString threadID, QString messageID, bool refresh);
    static QCoro::Task<> applyLocalMetadataUpdate(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                  ConversationThreadLocalMetadataUpdate update);
    std::optional<QList<Message>> mergeMessageIntoThread(const Message& message, const QString& threadID);

    // Receiving: stream events, end of stream, polling, paging, favourites, automation
public:
    // Stream handlers, one per event; the dispatch above calls them.
    void handleStartStream(const QString& threadID);
    void handleStreamContent(const QString& threadID, const QString& type, const QJsonObject& event,
                             const std::optional<QString>& content);
    void handleEndStream(const MessageStreamingEvent::EndStream& end);
    void handleNewAssistantMessage(const MessageResponse& response);
    void handleUpdateThread(const QJsonObject& payload);
    void handleThreadCancelled(const QString& threadID);
    void handleStreamError(const QString& message);
    void handleCreateTask(const QJsonObject& payload);
    void handleStartTask(const QJsonObject& payload);
    void handleEndTask(const QJsonObject& payload);
    void handleThreadNameCreated(const QJsonObject& payload);
    void setCreateContentStatus(const QString& threadID, CreateContentStatus status);
    void applyStreamTaskEvent(const QString& threadID, const QJsonObject& event);

    // The open thread with that ID, else the cached copy.
    // The open or a cached thread of that ID, without copying it.
    bool knowsThread(const QString& threadID) const;
    std::optional<Thread> lookupThread(const QString& threadID) const;
    static bool hasActiveStreamState(const std::optional<Thread>& thread);

    // Stream presentation: chunks go to the thread's accumulator and are shown at a throttled rate.
    ChatStreamPresenter& streamPresenter();
    // Tests and benchmarks drive the throttle with their own clock; set before the first chunk.
    void setStreamScheduler(StreamScheduler* scheduler);
    void setStreamViewportAtBottom(bool atBottom);
    void setStreamUserInteracting(bool interacting);
    void resetStreamAccumulator(const QString& threadID);

    // Workspace automation hand-offs of a finished reply.
    void scheduleSearchDirectives(const QString& threadID, const QString& messageID, const QString& replyText);
    void queueComputerUseInstructions(const QString& threadID, const QString& messageID,
                                      const QList<ContentPart>& parts);
    void continueWorkspaceAutomation(const QString& threadID);
    void resetWorkspaceAutomation(const QString& threadID);
    // What carries the work out; with none installed the work is reported as not run.
    void setWorkspaceSearchService(std::shared_ptr<WorkspaceSearchService> service);
    void setComputerUseExecutor(std::shared_ptr<ComputerUseExecutor> executor);
    // One continuation: a queued computer-use batch when there is one, else one search round.
    QCoro::Task<> runWorkspaceAutomation(QString threadID);
    // Whether a batch was handled (run, or reported as impossible).
    QCoro::Task<bool> runQueuedComputerUse(QString threadID);
    // Whether there were pending directives to take up.
    QCoro::Task<bool> runPendingSearchDirectives(QString threadID);

    // Follow-up messages of the automation loop: hidden user messages that carry local results
    // to the model of the latest assistant reply.
    struct InternalAutomationModelContext {
        QString modelID;
        QString modelName;
        std::optional<QString> reasoningEffort;
        std::optional<QString> verbosity;
        bool operator==(const InternalAutomationModelContext&) const = default;
    };
    static bool automationModelMatches(const Model& model, const QString& key);
    static std::optional<InternalAutomationModelContext> makeInternalAutomationModelContext(
        const Model& model, const std::optional<Message>& assistantMessage);
    static std::optional<Message> latestAssistantMessage(const Thread& thread);
    QCoro::Task<std::optional<QString>> automationProjectID(QString threadID);
    QCoro::Task<std::optional<Thread>> loadThreadForAutomation(QString threadID);
    QCoro::Task<std::optional<InternalAutomationModelContext>> automationModelContext(QString threadID);
    // True when the message was saved and handed to the socket service.
    QCoro::Task<bool> sendInternalAutomationMessage(QString payload, QString threadID, std::optional<QString> projectID,
                                                    QString kind, InternalAutomationModelContext context);

    // Loading, paging and deletion around the open thread.
    // The thread to publish for a loaded one: a reply still streaming into the existing copy
    // keeps its partial text, buffers and local messages.
    static Thread mergeThread(const Thread& incoming, const std::optional<Thread>& existing);
    void reloadThread(QString threadID, bool showLoading);
    static std::optional<ThreadMessageCursor> makeMessageCursor(const Message& message);
    // The next older page from the local cache; the completion runs once whatever the outcome.
    void loadOlderMessages(std::function<void()> completion = {});
    // A new chat restores the last model choice, or takes the default when none is stored.
    void startNewChat();
    // Hands the model of the thread's last message to the model choice.
    void syncModelWithLastMessage(const Thread& thread);
    bool isFavoriteBusy(const Message& message) const;
    // The completion runs only after the still open thread was deleted.
    void deleteChat(std::function<void()> completion);

    // Polling of a thread whose reply runs as a task: every 10 s while it is open and "intask".
    void updateThreadPolling();
    std::optional<QString> polledThreadID() const;
    QCoro::Task<Thread> refreshPolledThread(QString threadID);

    // Context size of a thread by sender; without force a loaded or loading entry is kept.
    void loadContextTokenUsage(const QString& threadID, bool force);
    static QCoro::Task<QList<Message>> loadAllThreadMessages(QString threadID, ChatThreadModuleDependencies dependencies,
                                                             bool refresh, platform::CancellationToken cancel = {});

    // Favourites: pages of the user's favourite messages, all threads or one.
    void loadFavoriteMessages(std::optional<QString> threadID, bool reset, int limit);
    // "<thread>|<message>" (trimmed), the message's ID alone without a thread, its `id` without an ID.
    static QString favoriteMessageKey(const Message& message);
    // The base's content with the update's identity and favourite and read state.
    static Message mergeFavoriteMessage(const Message& update, const Message& base);
    static QList<Message> mergeFavoriteMessagePages(const QList<Message>& current, const QList<Message>& page);
    std::optional<Message> findLocalMessage(const QString& threadID, const QString& messageID) const;
    Message resolveFavoriteMessage(const Message& message) const;
    void applyFavoriteMessageStates(const QList<Message>& reported);
    void replaceFavoriteMessage(const Message& message);
    // Marks or unmarks one message; the completion runs once, unless a newer request for the same
    // message takes over.
    void setMessageFavorite(const Message& message, bool favorite);
    void toggleMessageFavorite(const Message& message, bool favorite, std::function<void()> completion);
    void applyMessageUserState(const ConversationThreadMessageUserState& state);
    void insertFavoriteMessage(const QString& threadID, const QString& messageID);
    // No content parts, or only text parts whose visible text is blank.
    static bool favoriteMessageNeedsHydration(const Message& message);
    // Fills in a favourite without visible content from the chat's copy or the thread module;
    // one request per message at a time.
    void hydrateFavoriteMessageIfNeeded(const Message& favorite);

private:
    // Applies `change` to the cached copy (stored back) and then to the open thread (published
    // once), the order every stream handler keeps.
    void changeThreadCopies(const QString& threadID, const std::function<void(Thread&)>& change);
    // Ends the running submission after a lost connection or a failed reply and releases the
    // thread it waited on.
    void abandonWaitingSubmission(const std::optional<QString>& threadID, const QString& errorText);
    void startAssistantMessageSave(Message message, QString threadID, QString errorText);
    // The clock and timer of the stream throttle and of the polling pause.
    StreamScheduler& scheduler();
    static QCoro::Task<> performOlderMessagesLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                  ThreadMessageCursor cursor, QString threadID,
                                                  std::function<void()> completion, ChatTaskHandle handle);
    static QCoro::Task<> performDeletion(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                         QString threadID, std::function<void()> completion);
    static QCoro::Task<> pollRunningThread(QPointer<ChatViewModel> self, std::shared_ptr<ChatPollingRun> run,
                                           bool firstPoll);
    void setContextTokenLoadState(const QString& threadID, ThreadContextTokenLoadState state);
    static QCoro::Task<> performContextTokenLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                 QString threadID, bool refresh, ChatTaskHandle handle);
    static QCoro::Task<> performFavoriteMutation(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                 QString key, QUuid requestID, bool favorite, QString threadID,
                                                 QString messageID, std::function<void()> completion,
                                                 ChatTaskHandle handle);
    static QCoro::Task<> performFavoriteHydration(QPointer<ChatViewModel> self, QString userID, QString key,
                                                  QUuid requestID, QString threadID, QString messageID,
                                                  Message favorite, ChatTaskHandle handle);
    static QCoro::Task<> performFavoritePageLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                                 QUuid requestID, std::optional<QString> filter, int limit,
                                                 std::optional<QString> cursor, bool resets, ChatTaskHandle handle);

    std::shared_ptr<ChatStreamPresentationHost> m_streamHost;
    std::shared_ptr<StreamScheduler> m_ownedStreamScheduler;
    StreamScheduler* m_streamScheduler = nullptr;
    std::shared_ptr<ChatStreamPresenter> m_streamPresenter;
    std::shared_ptr<WorkspaceSearchService> m_workspaceSearch;
    std::shared_ptr<ComputerUseExecutor> m_computerUseExecutor;

    // Sending: submission, thread creation, uploads, generation tools, model choice
public:
    // What the in-app browser asks the chat to do with its page; `context` is the page as prepared
    // for sending, none when the page gave nothing usable.
    struct BrowserChatActionRequest {
        BrowserChatAction action = BrowserChatAction::interpretCurrentPage;
        std::optional<OutgoingBrowserContext> context;
        QString selectedText;
    };
    // Composer entries: one send per chat; a send while another runs, or with nothing to send, is
    // ignored.
    void submitMessage(MessageMode mode);
    void submitGenerationToolMessage(MessageMode mode);
    void submitQuizCardRequest(const QString& text, MessageMode mode);
    void submitBrowserChatAction(const BrowserChatActionRequest& request, MessageMode mode);
    // Asks the service to cancel the running task of the open thread, or ends the send at once
    // when there is no task to cancel; a second stop while cancelling ends the send too.
    void stopGenerating();
    // Entries whose caller has begun the submission itself.
    QCoro::Task<> sendDocumentEditMessage(QUuid submissionID, QString text, bool hasText, bool hasImages,
                                          bool hasDocuments, MessageMode mode, bool embeddedThreadMode,
                                          QString documentID, QString documentContent, QString selectedText);
    QCoro::Task<> sendPreparedMessage(QString visibleText, QString payloadText, QString wrapperText, MessageMode mode,
                                      QUuid submissionID);
    // Ends the running submission after a failed send: the thread it waited on stops waiting and
    // `errorText`, when given, is shown. Safe to call when nothing runs.
    void finishSubmission(const std::optional<QString>& threadID, const std::optional<QString>& errorText);

    // The socket send.
    std::pair<QString, std::optional<QString>> threadTypeAndProjectID() const;
    QCoro::Task<> sendToThread(Thread thread, Model model, PreparedOutgoingPayload payload, QString messageID,
                               QString threadType, std::optional<QString> projectID, MessageMode mode,
                               bool clearsComposer, QUuid submissionID);
    QCoro::Task<> createThreadAndSend(Model model, PreparedOutgoingPayload payload, QString messageID,
                                      QString threadType, std::optional<QString> projectID, MessageMode mode,
                                      bool clearsComposer, QUuid submissionID);
    QCoro::Task<bool> saveOutgoingUserMessage(QString threadID, QString messageID, QString text, QString wrapper);
    void markThreadAwaitingReply(MessageMode mode);

    // Generation tools.
    QString applyGenerationToolInstruction(const QString& text) const;

    // Attachments: images become JPEG files stored in the local image cache under the same
    // unique name.
    QList<ConversationThreadUploadFile> makeImageUploadFiles(const QList<QImage>& images);
    static QString imageUploadFileName(const QImage& image);

    // Model choice and the thread-switch reset. Each model choice supersedes the earlier ones, so
    // a slow lookup for a thread left meanwhile never lands.
    void adoptMessageModel(QString modelID, Message message);
    void restoreLastSelectedModel(QString modelID);
    void selectDefaultModel();
    void resetForThreadSwitch();

    // Where the model choices look models up: the catalogue model of an ID, or the default model
    // for none. Unset, the model module coordinator answers; tests put their own catalogue here.
    std::function<QCoro::Task<std::optional<Model>>(std::optional<QString> modelID)> modelLookup;
    // Told after each hand-over of a send: the model, its matched reasoning effort and verbosity.
    std::function<void(const Model&, std::optional<QString>, std::optional<QString>)> onUsageRecorded;
    // Captures the in-app browser page for a send that includes it; none when unavailable.
    std::function<std::optional<OutgoingBrowserContext>()> browserContextCapture;

private:
    struct SendTexts {
        QString visible;
        QString payload;
        QString wrapper;
    };
    static QCoro::Task<> runTextPipeline(QPointer<ChatViewModel> self, SendTexts texts,
                                         std::optional<OutgoingBrowserContext> preparedContext, MessageMode mode,
                                         bool clearsComposer, QUuid submissionID);
    static QCoro::Task<> runAttachmentPipeline(QPointer<ChatViewModel> self, std::optional<QString> text,
                                               bool wrapperIsComposerText, bool hasImages, bool hasDocuments,
                                               MessageMode mode, QUuid submissionID);
    static QCoro::Task<> runComposerSend(QPointer<ChatViewModel> self, QString text, bool hasText, bool hasImages,
                                         bool hasDocuments, bool wrapperIsComposerText, MessageMode mode,
                                         QUuid submissionID);
    static QCoro::Task<> runUpload(QPointer<ChatViewModel> self, QUuid requestID, std::optional<QString> threadID,
                                   QList<ConversationThreadUploadFile> imageFiles,
                                   QList<ConversationThreadUploadFile> documentFiles, QList<QUuid> documentIDs,
                                   ChatThreadModuleDependencies dependencies, Model model,
                                   std::optional<PreparedOutgoingPayload> payload, QString threadType,
                                   std::optional<QString> projectID, MessageMode mode, QUuid submissionID,
                                   platform::CancellationToken cancel);
    QCoro::Task<> startAttachmentUpload(std::optional<PreparedOutgoingPayload> payload, Model model,
                                        ChatThreadModuleDependencies dependencies, bool hasImages, bool hasDocuments,
                                        MessageMode mode, QUuid submissionID);
    std::optional<OutgoingBrowserContext> captureBrowserContextFor(const QString& visibleText) const;
    void writeSendFrame(const Model& model, const PreparedOutgoingPayload& payload, const QString& targetThreadID,
                        const std::optional<QString>& messageID, const QString& threadType,
                        const std::optional<QString>& projectID, MessageMode mode, bool clearsComposer);
    void recordUsage(const Model& model);
    static QCoro::Task<> runModelChoice(QPointer<ChatViewModel> self, quint64 generation, int kind, QString modelID,
                                        std::optional<Message> message);

    quint64 m_modelChoiceGeneration = 0;

signals:
    void threadChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void incomingMessageChanged();
    void streamingContentChanged();
    void reasoningContentChanged();
    void createContentStatusChanged();
    void isAtBottomChanged();
    void selectedModelChanged();
    void projectChanged();
    void eventChanged();
    void hasMoreChanged();
    void isLoadingMoreChanged();
    void socketConnectedChanged();
    void selectedGenerationToolChanged();
    void backgroundTaskAlertChanged();
    void contextTokenLoadStatesChanged();
    void browserInputAttachmentChanged();
    void selectedImagesChanged();
    void selectedDocumentsChanged();
    void shareLinkChanged();
    void isMutatingShareLinkChanged();
    void isUploadingAttachmentsChanged();
    void isLoadingThreadTasksChanged();
    void favoriteMessagesChanged();
    void isLoadingFavoritesChanged();
    void favoriteMessagesHasMoreChanged();
    void favoriteMessagesNextCursorChanged();
    void favoriteMessagesErrorChanged();
    void favoriteMessageBusyKeysChanged();
    void recordingStateChanged();
    void audioLevelChanged();
    void recordingDurationChanged();

private:
    void configureAudioRecorderCallbacks();
    void startObservers();
    void handleRealtimeNotification(const QString& name, const QVariantMap& userInfo);
    void dispatchStreamEvent(const MessageStreamingEvent& event);
    void startRecordingTimer();
    void stopRecordingTimer();
    // Stops a running platform recording and drops its file; nothing is transcribed.
    void discardRecording();
    void pruneCachedThreads(const QDateTime& now);
    bool isStaleCachedThread(const Thread& thread, const QDateTime& now) const;
    QDateTime now() const;
    platform::UserDefaults& userDefaults() const;

    static QCoro::Task<> runConnect(QPointer<ChatViewModel> self);
    static QCoro::Task<> performThreadLoad(QPointer<ChatViewModel> self, ChatThreadModuleDependencies dependencies,
                                           QUuid requestID, QString threadID, bool refresh,
                                           platform::CancellationToken cancel);
    void finishThreadLoad(const QUuid& requestID);
    static QCoro::Task<> runShareLinkCreation(QPointer<ChatViewModel> self, QUuid requestID,
                                              ChatThreadModuleDependencies dependencies, QString threadID,
                                              std::optional<qint64> lifetimeSeconds, ShareLinkCompletion completion,
                                              platform::CancellationToken cancel);
    static QCoro::Task<> runShareLinkDeletion(QPointer<ChatViewModel> self, QUuid requestID,
                                              ChatThreadModuleDependencies dependencies, QString threadID,
                                              ShareLinkDeletionCompletion completion,
                                              platform::CancellationToken cancel);
    void finishShareLinkTask(const QUuid& requestID);
    void beginShareLinkCreation(QString threadID, std::optional<qint64> lifetimeSeconds, ShareLinkCompletion completion);

    // Published.
    std::optional<Thread> m_thread;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QString m_incomingMessage;
    QString m_streamingContent;
    QString m_reasoningContent;
    CreateContentStatus m_createContentStatus = CreateContentStatus::content;
    bool m_isAtBottom = true;
    std::optional<Model> m_selectedModel;
    std::optional<Project> m_project;
    std::optional<Project> m_event;
    bool m_hasMore = true;
    bool m_isLoadingMore = false;
    bool m_socketConnected = true;
    GenerationTool m_selectedGenerationTool = GenerationTool::none();
    std::optional<BackgroundTaskAlert> m_backgroundTaskAlert;
    QHash<QString, ThreadContextTokenLoadState> m_contextTokenLoadStates;
    std::optional<BrowserInputAttachmentState> m_browserInputAttachment;
    QList<QImage> m_selectedImages;
    QList<SelectedDoc> m_selectedDocuments;
    std::optional<ShareLink> m_shareLink;
    bool m_isMutatingShareLink = false;
    bool m_isUploadingAttachments = false;
    bool m_isLoadingThreadTasks = false;
    QList<Message> m_favoriteMessages;
    bool m_isLoadingFavorites = false;
    bool m_favoriteMessagesHasMore = true;
    std::optional<QString> m_favoriteMessagesNextCursor;
    std::optional<QString> m_favoriteMessagesError;
    QSet<QString> m_favoriteMessageBusyKeys;
    AudioRecordingState m_recordingState = AudioRecordingState::idle();
    double m_audioLevel = 0;
    double m_recordingDuration = 0;

    // Not published.
    QHash<QString, Thread> m_cachedThreadsMap;
    QPointer<BrowserViewModel> m_browserViewModel;
    bool m_isBrowserPaneVisible = false;
    bool m_isConnectingSocket = false;
    MessageStreamCoordinator* m_messageStreamCoordinator;
    SessionManager* m_sessionManager;
    std::shared_ptr<ImageRepositoryProtocol> m_imageRepository;
    std::shared_ptr<TranscribeJournalAudioUseCase> m_transcribeUseCase;
    std::unique_ptr<VelmorAudioRecorder> m_audioRecorder;
    QTimer* m_recordingTimer = nullptr;
    // Advances with every started recording; the recording whose audio went to the transcription.
    quint64 m_recordingGeneration = 0;
    quint64 m_transcribedGeneration = 0;
    std::shared_ptr<ChatPollingRun> m_pollingRun; // the running poll of the open thread, if any
    std::optional<MessageStreamListenerToken> m_streamListenerToken;
    QMetaObject::Connection m_realtimeObserver;
    QMetaObject::Connection m_browserViewModelObserver;
    Clock m_clock;
    platform::UserDefaults* m_userDefaults = nullptr;
};

} // namespace velmor
