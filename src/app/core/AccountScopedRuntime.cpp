#include "app/core/AccountScopedRuntime.h"

#include "app/shell/APIViewModel.h"
#include "backend/APIAsyncClient.h"
#include "backend/APIClient.h"
#include "backend/APIRepository.h"
#include "backend/Endpoints.h"
#include "backend/ImageRepository.h"
#include "backend/LocalImageManager.h"
#include "backend/RemoteImageService.h"
#include "backend/SessionManager.h"
#include "backend/UserStorage.h"
#include "features/chat/presentation/ChatViewModel.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/journal/data/JournalAPI.h"
#include "features/journal/domain/TranscribeJournalAudioUseCase.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/messages/domain/MessageStreamCoordinator.h"

namespace velmor {

AccountScopedRuntime::AccountScopedRuntime() = default;
AccountScopedRuntime::~AccountScopedRuntime() = default;

std::unique_ptr<AccountScopedRuntime> AccountScopedRuntime::make(SessionManager* sessionManager,
                                                                 std::shared_ptr<UserStorage> userStorage,
                                                                 const AccountRuntimeEnvironment& environment)
{
    Q_UNUSED(userStorage); // for the realtime voice session, once it joins
    auto runtime = std::make_unique<AccountScopedRuntime>();

    const QUrl apiBase = environment.apiBaseURL.isEmpty() ? apiBaseURL() : environment.apiBaseURL;
    const QUrl socketBase = environment.webSocketBaseURL.isEmpty() ? webSocketBaseURL() : environment.webSocketBaseURL;

    runtime->apiClient = std::make_shared<APIClient>(apiBase, sessionManager);
    runtime->apiAsyncClient = std::make_shared<APIAsyncClient>(apiBase, sessionManager);

    auto localImages = environment.imageCacheDirectory.isEmpty()
        ? std::make_shared<LocalImageManager>()
        : std::make_shared<LocalImageManager>(environment.imageCacheDirectory);
    runtime->imageRepository = std::make_shared<ImageRepository>(localImages, std::make_shared<RemoteImageService>());

    runtime->journalAPI = std::make_shared<JournalAPI>(runtime->apiAsyncClient, QStringLiteral("/journal"));
    runtime->transcribeUseCase = std::make_shared<TranscribeJournalAudioUseCase>(runtime->journalAPI);

    MessageStreamingService::Options socketOptions;
    socketOptions.socketBaseURL = [base = socketBase] { return base; };
    runtime->messageStreamingService = std::make_shared<MessageStreamingService>(socketOptions);
    runtime->messageStreamCoordinator = std::make_unique<MessageStreamCoordinator>(runtime->messageStreamingService);

    auto makeChat = [&runtime, sessionManager] {
        return std::make_unique<ChatViewModel>(runtime->messageStreamCoordinator.get(), sessionManager,
                                               runtime->imageRepository, runtime->transcribeUseCase);
    };
    runtime->chatVM = makeChat();
    runtime->flatChatVM = makeChat();
    // The main chat's thread-module state exists from the start, without a user until the
    // thread module hands one over.
    ChatThreadModuleRuntimeStateStore::runtimeState(runtime->chatVM.get())->updateDependencies(std::nullopt);

    runtime->apiRepository = std::make_shared<APIRepository>(runtime->apiClient);
    runtime->apiVM = std::make_unique<APIViewModel>(CreateApiKeyUseCase(runtime->apiRepository));
    return runtime;
}

} // namespace velmor
