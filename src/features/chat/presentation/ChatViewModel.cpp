#include "features/chat/presentation/ChatViewModel.h"

#include "backend/ImageRepository.h"
#include "backend/SessionManager.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"
#include "features/journal/domain/TranscribeJournalAudioUseCase.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "features/realtime/domain/RealtimeNotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QTimer>

#include <tuple>

namespace velmor {

namespace {

// Assigns and reports whether the value changed.
template<class T>
bool assignIfChanged(T& field, T&& value)
{
    if (field == value)
        return false;
    field = std::forward<T>(value);
    return true;
}

// Model has no equality of its own; every field takes part.
bool sameModel(const std::optional<Model>& a, const std::optional<Model>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    const auto fields = [](const Model& m) {
        return std::tie(m.modelID, m.name, m.provider, m.usagePolicy, m.supportedFeatures, m.reasoningEffort,
                        m.verbosity, m.selectedReasoningEffort, m.selectedVerbosity, m.description, m.sortOrder,
                        m.isActive, m.type, m.regionAvailable, m.tips, m.globalVersion, m.updatedAt, m.createdAt,
                        m.isEnabled);
    };
    return fields(*a) == fields(*b);
}

using ContextTokenLoadStates = QHash<QString, ThreadContextTokenLoadState>;

} // namespace

#define VELMOR_CHAT_SETTER(Type, name, Setter)                                                                          \
    void ChatViewModel::Setter(Type value)                                                                             \
    {                                                                                                                  \
        if (assignIfChanged(m_##name, std::move(value)))                                                               \
            emit name##Changed();                                                                                      \
    }

VELMOR_CHAT_SETTER(bool, isLoading, setIsLoading)
VELMOR_CHAT_SETTER(std::optional<QString>, errorMessage, setErrorMessage)
VELMOR_CHAT_SETTER(QString, incomingMessage, setIncomingMessage)
VELMOR_CHAT_SETTER(QString, streamingContent, setStreamingContent)
VELMOR_CHAT_SETTER(QString, reasoningContent, setReasoningContent)
VELMOR_CHAT_SETTER(CreateContentStatus, createContentStatus, setCreateContentStatus)
VELMOR_CHAT_SETTER(bool, isAtBottom, setIsAtBottom)
VELMOR_CHAT_SETTER(std::optional<Project>, project, setProject)
VELMOR_CHAT_SETTER(std::optional<Project>, event, setEvent)
VELMOR_CHAT_SETTER(bool, hasMore, setHasMore)
VELMOR_CHAT_SETTER(bool, isLoadingMore, setIsLoadingMore)
VELMOR_CHAT_SETTER(bool, socketConnected, setSocketConnected)
VELMOR_CHAT_SETTER(GenerationTool, selectedGenerationTool, setSelectedGenerationTool)
VELMOR_CHAT_SETTER(ContextTokenLoadStates, contextTokenLoadStates, setContextTokenLoadStates)
VELMOR_CHAT_SETTER(std::optional<BrowserInputAttachmentState>, browserInputAttachment, setBrowserInputAttachment)
VELMOR_CHAT_SETTER(QList<QImage>, selectedImages, setSelectedImages)
VELMOR_CHAT_SETTER(QList<SelectedDoc>, selectedDocuments, setSelectedDocuments)
VELMOR_CHAT_SETTER(std::optional<ShareLink>, shareLink, setShareLink)
VELMOR_CHAT_SETTER(bool, isMutatingShareLink, setIsMutatingShareLink)
VELMOR_CHAT_SETTER(bool, isUploadingAttachments, setIsUploadingAttachments)
VELMOR_CHAT_SETTER(bool, isLoadingThreadTasks, setIsLoadingThreadTasks)
VELMOR_CHAT_SETTER(QList<Message>, favoriteMessages, setFavoriteMessages)
VELMOR_CHAT_SETTER(bool, isLoadingFavorites, setIsLoadingFavorites)
VELMOR_CHAT_SETTER(bool, favoriteMessagesHasMore, setFavoriteMessagesHasMore)
VELMOR_CHAT_SETTER(std::optional<QString>, favoriteMessagesNextCursor, setFavoriteMessagesNextCursor)
VELMOR_CHAT_SETTER(std::optional<QString>, favoriteMessagesError, setFavoriteMessagesError)
VELMOR_CHAT_SETTER(QSet<QString>, favoriteMessageBusyKeys, setFavoriteMessageBusyKeys)
VELMOR_CHAT_SETTER(AudioRecordingState, recordingState, setRecordingState)
VELMOR_CHAT_SETTER(double, audioLevel, setAudioLevel)
VELMOR_CHAT_SETTER(double, recordingDuration, setRecordingDuration)

#undef VELMOR_CHAT_SETTER

void ChatViewModel::setThread(std::optional<Thread> thread)
{
    m_thread = std::move(thread);
    emit threadChanged();
}

void ChatViewModel::setSelectedModel(std::optional<Model> value)
{
    if (sameModel(m_selectedModel, value))
        return;
    m_selectedModel = std::move(value);
    emit selectedModelChanged();
}

void ChatViewModel::setBackgroundTaskAlert(std::optional<BackgroundTaskAlert> value)
{
    // Alerts compare by ID alone; a new alert of the same ID but other contents still shows.
    const bool same = m_backgroundTaskAlert.has_value() == value.has_value()
        && (!value
            || (m_backgroundTaskAlert->id == value->id && m_backgroundTaskAlert->threadID == value->threadID
                && m_backgroundTaskAlert->threadName == value->threadName
                && m_backgroundTaskAlert->completedAt == value->completedAt));
    if (same)
        return;
    m_backgroundTaskAlert = std::move(value);
    emit backgroundTaskAlertChanged();
}

ChatViewModel::ChatViewModel(MessageStreamCoordinator* messageStreamCoordinator, SessionManager* sessionManager,
                             std::shared_ptr<ImageRepositoryProtocol> imageRepository,
                             std::shared_ptr<TranscribeJournalAudioUseCase> transcribeUseCase, QObject* parent)
    : ChatViewModel(messageStreamCoordinator, sessionManager, std::move(imageRepository), std::move(transcribeUseCase),
                    defaultAudioRecorderFactory(), parent)
{
}

ChatViewModel::ChatViewModel(MessageStreamCoordinator* messageStreamCoordinator, SessionManager* sessionManager,
                             std::shared_ptr<ImageRepositoryProtocol> imageRepository,
                             std::shared_ptr<TranscribeJournalAudioUseCase> transcribeUseCase,
                             AudioRecorderFactory recorderFactory, QObject* parent)
    : QObject(parent)
    , m_messageStreamCoordinator(messageStreamCoordinator)
    , m_sessionManager(sessionManager)
    , m_imageRepository(std::move(imageRepository))
    , m_transcribeUseCase(std::move(transcribeUseCase))
{
    if (m_transcribeUseCase && recorderFactory) {
        m_audioRecorder = recorderFactory(VelmorAudioRecorder::Settings{-40.0f, 10.0, 0.3});
        configureAudioRecorderCallbacks();
    }
    startObservers();
}

ChatViewModel::~ChatViewModel()
{
    QObject::disconnect(m_browserViewModelObserver);
    QObject::disconnect(m_realtimeObserver);
    if (m_streamListenerToken && m_messageStreamCoordinator) {
        // Removed after this object is gone, on the coordinator's turn of the event loop; the
        // coordinator ignores a dead listener until then.
        QPointer<MessageStreamCoordinator> coordinator(m_messageStreamCoordinator);
        const MessageStreamListenerToken token = *m_streamListenerToken;
        QMetaObject::invokeMethod(
            coordinator.data(),
            [coordinator, token]() {
                if (coordinator)
                    coordinator->removeListener(token);
            },
            Qt::QueuedConnection);
    }
    stopRecordingTimer();
    if (m_audioRecorder) {
        m_audioRecorder->onLevelUpdate = nullptr;
        m_audioRecorder->onSilenceTimeout = nullptr;
    }
}

AudioRecorderFactory ChatViewModel::defaultAudioRecorderFactory()
{
    return [](const VelmorAudioRecorder::Settings&) -> std::unique_ptr<VelmorAudioRecorder> { return nullptr; };
}

std::optional<Thread> ChatViewModel::cachedThread(const QString& threadID) const
{
    const auto it = m_cachedThreadsMap.constFind(threadID);
    if (it == m_cachedThreadsMap.constEnd())
        return std::nullopt;
    return *it;
}

void ChatViewModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QDateTime ChatViewModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void ChatViewModel::setUserDefaults(platform::UserDefaults* defaults)
{
    m_userDefaults = defaults;
}

platform::UserDefaults& ChatViewModel::userDefaults() const
{
    return m_userDefaults ? *m_userDefaults : platform::UserDefaults::standard();
}

bool ChatViewModel::isRecordingTimerRunning() const
{
    return m_recordingTimer && m_recordingTimer->isActive();
}

void ChatViewModel::startObservers()
{
    if (m_messageStreamCoordinator)
        m_streamListenerToken = m_messageStreamCoordinator->addListener(this);
    m_realtimeObserver = QObject::connect(&RealtimeNotificationCenter::instance(), &RealtimeNotificationCenter::posted,
                                          this, &ChatViewModel::handleRealtimeNotification);
}

void ChatViewModel::handleRealtimeNotification(const QString& name, const QVariantMap& userInfo)
{
    const bool appended = name == RealtimeNotificationCenter::realtimeMessageAppended;
    const bool activated = name == RealtimeNotificationCenter::realtimeThreadActivated;
    const bool deactivated = name == RealtimeNotificationCenter::realtimeThreadDeactivated;
    if (!appended && !activated && !deactivated)
        return;
    const QVariant entry = userInfo.value(RealtimeNotificationCenter::threadIDKey);
    if (entry.typeId() != QMetaType::QString)
        return;
    const QString threadID = entry.toString();
    // The action runs on a later turn, after whoever posted has returned.
    QPointer<ChatViewModel> self(this);
    QTimer::singleShot(0, this, [self, threadID, deactivated]() {
        if (!self)
            return;
        if (deactivated) {
            self->handleRealtimeThreadDeactivated(threadID);
        } else {
            QCoro::Task<> task = self->applyRealtimeConversationSnapshot(threadID);
            Q_UNUSED(task) // runs detached; it holds the view model weakly
        }
    });
}

void ChatViewModel::handleStreamEvent(const MessageStreamingEvent& event)
{
    dispatchStreamEvent(event);
}

bool ChatViewModel::acceptsStreamEvents(const QString& threadID) const
{
    const QString trimmed = threadID.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (m_thread && m_thread->threadID == trimmed)
        return true;
    if (currentThread && currentThread->threadID == trimmed)
        return true;
    return m_cachedThreadsMap.contains(trimmed);
}

void ChatViewModel::resetSupplementalState()
{
    ChatThreadSupplementalRuntime::removeRuntime(this);
    setIsUploadingAttachments(false);
    setIsLoadingThreadTasks(false);
    setIsMutatingShareLink(false);
    setFavoriteMessageBusyKeys({});
}

void ChatViewModel::clearState()
{
    const std::shared_ptr<ChatThreadModuleRuntimeState> state = ChatThreadModuleRuntimeStateStore::runtimeState(this);
    state->cancelTasks();
    state->updateDependencies(std::nullopt);

    resetSupplementalState();

    discardRecording();
    setRecordingState(AudioRecordingState::idle());
    setRecordingDuration(0);
    setAudioLevel(0);
    onTranscriptionCompleted = nullptr;

    QObject::disconnect(m_browserViewModelObserver);
    m_browserViewModelObserver = {};
    m_browserViewModel = nullptr;
    setBrowserInputAttachment(std::nullopt);
    m_isBrowserPaneVisible = false;
    isPrimaryChatContentVisible = true;

    setThread(std::nullopt);
    currentThread.reset();
    m_cachedThreadsMap.clear();

    setIsLoading(false);
    setIsLoadingMore(false);
    setHasMore(true);

    setIncomingMessage({});
    setStreamingContent({});
    setReasoningContent({});

    setCreateContentStatus(CreateContentStatus::content);
    setIsAtBottom(true);
    userStoppedStream = false;
    m_isConnectingSocket = false;
    // Unlike a new chat, a cleared one does not take the socket to be connected.
    setSocketConnected(false);

    setErrorMessage(std::nullopt);
    setBackgroundTaskAlert(std::nullopt);
    setContextTokenLoadStates({});

    setProject(std::nullopt);
    setEvent(std::nullopt);

    setSelectedImages({});
    setSelectedDocuments({});
    setSelectedGenerationTool(GenerationTool::none());

    setShareLink(std::nullopt);

    setFavoriteMessages({});
    setIsLoadingFavorites(false);
    setFavoriteMessagesHasMore(true);
    setFavoriteMessagesNextCursor(std::nullopt);
    setFavoriteMessagesError(std::nullopt);
    favoriteMessagesThreadFilter.reset();
    setFavoriteMessageBusyKeys({});

    setSelectedModel(std::nullopt);
}

// The chat's runtime state reads the chat through its published thread and its thread cache.
std::shared_ptr<ChatThreadModuleRuntimeState> ChatThreadModuleRuntimeStateStore::runtimeState(ChatViewModel* owner)
{
    static const ChatThreadRuntimeOwnerAccess access{
        [](QObject* object) -> std::optional<Thread> {
            const auto* chat = qobject_cast<ChatViewModel*>(object);
            return chat ? chat->thread() : std::nullopt;
        },
        [](QObject* object, const QString& threadID) -> std::optional<Thread> {
            const auto* chat = qobject_cast<ChatViewModel*>(object);
            return chat ? chat->cachedThread(threadID) : std::nullopt;
        },
        [](QObject* object, std::function<void()> onChange) -> QMetaObject::Connection {
            auto* chat = qobject_cast<ChatViewModel*>(object);
            if (!chat)
                return {};
            return QObject::connect(chat, &ChatViewModel::threadChanged, chat, std::move(onChange));
        },
    };
    return runtimeState(static_cast<QObject*>(owner), access);
}

} // namespace velmor
