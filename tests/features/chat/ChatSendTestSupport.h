#pragma once

// A chat wired for sending: a socket service that keeps every frame and stop it is given, a thread
// repository that creates threads, stores messages and takes uploads (each can be held or made to
// fail), an image cache that keeps what it is given, and a signed-in user's thread module.

#include "ChatTestSupport.h"

#include "backend/ImageRepository.h"
#include "features/chat/runtime/ChatSubmissionState.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>

namespace velmor::test {

class RecordingStreamingService : public FakeStreamingService {
public:
    std::vector<SendMessageRequest> sent;
    QStringList cancels; // "<thread>/<task>"

    void sendMessage(const SendMessageRequest& request) override { sent.push_back(request); }
    void cancelThread(const QString& threadID, const QString& taskID) override { cancels << threadID + "/" + taskID; }
};

class SendingThreadRepository : public ScriptedThreadRepository {
public:
    TestGate createHold;
    TestGate persistHold;
    TestGate uploadHold;
    bool failCreate = false;
    bool failPersist = false;
    bool failUpload = false;
    QList<CreateConversationThreadInput> creations;
    QList<ConversationThreadMessage> stored;
    QList<UploadConversationThreadMessageInput> uploads;
    QString createdThreadID = "t-new";

    QCoro::Task<ConversationThreadDetails> createThread(QString, CreateConversationThreadInput input,
                                                        platform::CancellationToken) override
    {
        creations << input;
        co_await createHold.pass();
        if (failCreate)
            throw AuthError::unknown();
        ConversationThreadDetails details = snapshotOf(createdThreadID).details;
        details.name = input.name.value_or(QString());
        co_return details;
    }
    QCoro::Task<void> persistMessage(QString, ConversationThreadMessage message, bool, platform::CancellationToken) override
    {
        co_await persistHold.pass();
        if (failPersist)
            throw AuthError::unknown();
        stored << message;
    }
    QCoro::Task<ThreadConversationSnapshot> uploadImages(QString, UploadConversationThreadMessageInput input, int,
                                                         platform::CancellationToken) override
    {
        QCoro::Task<ThreadConversationSnapshot> work = upload(std::move(input));
        co_return co_await work;
    }
    QCoro::Task<ThreadConversationSnapshot> uploadFiles(QString, UploadConversationThreadMessageInput input, int,
                                                        platform::CancellationToken) override
    {
        QCoro::Task<ThreadConversationSnapshot> work = upload(std::move(input));
        co_return co_await work;
    }
    QCoro::Task<void> markMessageSynchronized(QString, QString, QString, platform::CancellationToken) override { co_return; }

private:
    QCoro::Task<ThreadConversationSnapshot> upload(UploadConversationThreadMessageInput input)
    {
        uploads << input;
        co_await uploadHold.pass();
        if (failUpload)
            throw AuthError::unknown();
        co_return snapshotOf(input.threadID ? input.threadID->rawValue : createdThreadID);
    }
};

class RecordingImageStore : public ImageRepositoryProtocol {
public:
    QMap<QString, QImage> saved;
    QCoro::Task<QImage> loadImage(QString, std::optional<QString>) override { co_return QImage(); }
    void saveImage(const QImage& image, const QString& fileName) override { saved.insert(fileName, image); }
    void deleteImage(const QString& fileName) override { saved.remove(fileName); }
};

inline Model testModel()
{
    Model model;
    model.modelID = "m-1";
    model.name = "gpt-test";
    model.provider = "openai";
    model.reasoningEffort = QStringList{"low", "high"};
    model.verbosity = QStringList{"short"};
    model.selectedReasoningEffort = "high";
    model.selectedVerbosity = "long"; // not offered: never sent
    return model;
}

inline Thread openThread(const QString& threadID)
{
    Thread thread;
    thread.threadID = threadID;
    thread.name = "Plans";
    return thread;
}

inline void waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline QJsonObject frameOf(const SendMessageRequest& request)
{
    return makeSendMessageFrame(request);
}

struct SendFixture : ChatSession {
    std::shared_ptr<RecordingStreamingService> service = std::make_shared<RecordingStreamingService>();
    MessageStreamCoordinator coordinator{service};
    std::shared_ptr<SendingThreadRepository> repository = std::make_shared<SendingThreadRepository>();
    std::shared_ptr<RecordingImageStore> images = std::make_shared<RecordingImageStore>();
    std::unique_ptr<ChatViewModel> chat;

    explicit SendFixture(bool wired = true, bool withModel = true)
    {
        chat = std::make_unique<ChatViewModel>(&coordinator, &sessions, images, nullptr, AudioRecorderFactory{});
        chat->setUserDefaults(&defaults);
        if (wired)
            wire("u1");
        if (withModel)
            chat->setSelectedModel(testModel());
    }
    void wire(const QString& userID)
    {
        ChatThreadModuleRuntimeStateStore::runtimeState(chat.get())
            ->updateDependencies(ThreadModuleDependencies{userID, ThreadModuleUseCases::make(repository)});
    }
    std::shared_ptr<ChatSubmissionState> submission() const { return ChatSubmissionStateStore::state(chat.get()); }
    bool idle() const { return submission()->phase() == ChatSubmissionState::Phase::idle; }
};

} // namespace velmor::test
