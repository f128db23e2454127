#pragma once

// The development service with a signed-in user, that user's thread module and a connected task
// socket, built as the application builds them, for chats that talk to a real service.

#include "ChatSendTestSupport.h"

#include "backend/APIAsyncClient.h"
#include "features/messages/data/MessageStreamingService.h"
#include "features/threads/presentation/ThreadModuleCoordinator.h"
#include "features/threads/presentation/ThreadModuleRuntime.h"
#include "store/PersistenceController.h"
#include "support/DevService.h"
#include "support/TaskOutcome.h"

#include <stdexcept>

namespace velmor::test {

struct ChatLiveService {
    DevService service;
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath("defaults.json")};
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessions{std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults), users};
    PersistenceController store{folder.filePath("Velmor.sqlite")};
    std::unique_ptr<ThreadModuleCoordinator> threads;
    std::shared_ptr<MessageStreamingService> socket;
    std::unique_ptr<MessageStreamCoordinator> streams;
    QString userID;

    explicit ChatLiveService(const QStringList& serviceArguments) : service(serviceArguments)
    {
        APIAsyncClient http(service.baseUrl(), &sessions);
        const QJsonObject body{{"username_or_email", service.email()}, {"password", service.password()}};
        const auto login = runTask(http.sendRequest("/auth/login", "POST", HeaderMap{{"Content-Type", "application/json"}},
                                                    QJsonDocument(body).toJson(QJsonDocument::Compact)));
        if (!login.succeeded())
            throw std::runtime_error("sign-in failed");
        const QJsonObject session = QJsonDocument::fromJson(login.value->body).object();
        userID = session.value("user_id").toString();
        const QString token = session.value("access_token").toString();
        sessions.saveSession({token, session.value("refresh_token").toString(), session.value("token_type").toString(),
                              userID});

        ThreadModuleCoordinator::Options options;
        options.apiBaseURL = service.baseUrl();
        options.metadataBaseDirectory = folder.filePath("metadata");
        threads = std::make_unique<ThreadModuleCoordinator>(&sessions, users, &store, options);

        MessageStreamingService::Options socketOptions;
        const QUrl socketBase = service.wsBaseUrl();
        socketOptions.socketBaseURL = [socketBase] { return socketBase; };
        socket = std::make_shared<MessageStreamingService>(socketOptions);
        streams = std::make_unique<MessageStreamCoordinator>(socket);
        bool connected = false;
        socket->connect(token, [&](std::optional<AuthError> error) { connected = !error; });
        waitUntil([&] { return connected; }, 5000);
        if (!connected)
            throw std::runtime_error("socket did not open");
    }

    // A chat on the socket with the user's thread module installed and a model chosen.
    std::unique_ptr<ChatViewModel> makeChat(std::shared_ptr<ImageRepositoryProtocol> images)
    {
        auto chat = std::make_unique<ChatViewModel>(streams.get(), &sessions, std::move(images), nullptr,
                                                    AudioRecorderFactory{});
        chat->setUserDefaults(&defaults);
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
            ->updateDependencies(ThreadModuleDependencies{userID, threads->runtime()->useCases()});
        Model model;
        model.modelID = "gpt-4o";
        model.name = "GPT-4o";
        model.provider = "openai";
        chat->setSelectedModel(model);
        return chat;
    }
};

} // namespace velmor::test
