#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace velmor {

class APIAsyncClient;
class APIClient;
class APIRepository;
class APIViewModel;
class ChatViewModel;
class JournalAPI;
class ImageRepository;
class MessageStreamCoordinator;
class MessageStreamingService;
class SessionManager;
class TranscribeJournalAudioUseCase;
class UserStorage;

// What every account runtime of this process is built on.
struct AccountRuntimeEnvironment {
    QUrl apiBaseURL;
    QUrl webSocketBaseURL;
    // The image cache folder; empty: the default one in the documents folder.
    QString imageCacheDirectory;
};

// The object graph of one signed-in account, from the HTTP clients to the chats. Every member is
// made new by `make`; two runtimes share only the session manager and user storage they were
// given and the process-wide objects. Members are declared in construction order, so they are
// destroyed in the reverse one (the chats before the socket they listen to).
//
// Features not built yet have no member here; each joins the record when it lands.
struct AccountScopedRuntime {
    // Two HTTP clients on the same base and session manager: the callback client serves the
    // API keys only, the asynchronous one every feature API.
    std::shared_ptr<APIClient> apiClient;
    std::shared_ptr<APIAsyncClient> apiAsyncClient;
    std::shared_ptr<ImageRepository> imageRepository;
    // Speech to text, one object shared by the journal and every chat.
    std::shared_ptr<JournalAPI> journalAPI;
    std::shared_ptr<TranscribeJournalAudioUseCase> transcribeUseCase;
    // The account's chat socket, reached only through its coordinator.
    std::shared_ptr<MessageStreamingService> messageStreamingService;
    std::unique_ptr<MessageStreamCoordinator> messageStreamCoordinator;
    // The main window's chat and the quick-chat panel's chat: built alike, both listening to the
    // coordinator from construction on. The quick-chat one belongs to no pane.
    std::unique_ptr<ChatViewModel> chatVM;
    std::unique_ptr<ChatViewModel> flatChatVM;
    // API-key creation, on the callback client.
    std::shared_ptr<APIRepository> apiRepository;
    std::unique_ptr<APIViewModel> apiVM;

    // Builds the whole graph; sends nothing, reads no state of the session and cannot fail.
    static std::unique_ptr<AccountScopedRuntime> make(SessionManager* sessionManager,
                                                      std::shared_ptr<UserStorage> userStorage,
                                                      const AccountRuntimeEnvironment& environment);

    AccountScopedRuntime();
    ~AccountScopedRuntime();
    AccountScopedRuntime(const AccountScopedRuntime&) = delete;
    AccountScopedRuntime& operator=(const AccountScopedRuntime&) = delete;
};

} // namespace velmor
