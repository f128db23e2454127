#pragma once

// The chat view model's fixtures: a socket service that records connects and answers when told,
// a signed-in session, a thread repository whose conversation loads and share-link requests are
// scripted and can be held, and a dictation recorder driven by the test.

#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "features/chat/presentation/ChatViewModel.h"
#include "features/messages/data/MessageStreamingServiceProtocol.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "features/threads/domain/ThreadModuleDependencies.h"
#include "features/threads/domain/ThreadRepositoryProtocols.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackServer.h"
#include "support/TestGate.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace velmor::test {

class FakeStreamingService : public MessageStreamingServiceProtocol {
public:
    QStringList tokens; // one per connect
    std::deque<ConnectCompletion> pending;

    void connect(const QString& token, ConnectCompletion completion) override
    {
        tokens << token;
        pending.push_back(std::move(completion));
    }
    // Answers the oldest connect.
    void complete(std::optional<AuthError> error = std::nullopt)
    {
        ConnectCompletion completion = std::move(pending.front());
        pending.pop_front();
        completion(std::move(error));
    }
    void disconnect() override {}
    bool isConnectionAlive(double) const override { return false; }
    void sendMessage(const SendMessageRequest&) override {}
    void cancelThread(const QString&, const QString&) override {}
    MessageStreamingCallbacks& callbacks() override { return m_callbacks; }

private:
    MessageStreamingCallbacks m_callbacks;
};

// Only conversation loads and share links are served; anything else fails.
class ScriptedThreadRepository : public ThreadRepositoryProtocol {
public:
    std::function<ThreadConversationSnapshot(const QString& threadID)> conversation;
    TestGate conversationHold;
    QStringList shareCalls;
    TestGate shareHold;
    std::optional<AuthError> shareFailure;

    QCoro::Task<ThreadConversationSnapshot> loadConversation(QString, QString threadID, std::optional<bool>, int,
                                                             platform::CancellationToken) override
    {
        co_await conversationHold.pass();
        if (!conversation)
            throw AuthError::unknown();
        co_return conversation(threadID);
    }
    QCoro::Task<ConversationThreadShareLink> createShareLink(QString, QString threadID, std::optional<qint64> lifetime,
                                                             platform::CancellationToken) override
    {
        shareCalls << "create " + threadID + " " + (lifetime ? QString::number(*lifetime) : QStringLiteral("forever"));
        co_await shareHold.pass();
        if (shareFailure)
            throw *shareFailure;
        ConversationThreadShareLink link;
        link.shareID = "share-" + threadID;
        link.shareToken = "token-" + QString::number(shareCalls.size());
        link.shareURL = QUrl("https://example.test/s/" + link.shareToken);
        co_return link;
    }
    QCoro::Task<void> deleteShareLink(QString, QString threadID, platform::CancellationToken) override
    {
        shareCalls << "delete " + threadID;
        co_await shareHold.pass();
        if (shareFailure)
            throw *shareFailure;
    }

    QCoro::Task<QList<ConversationThreadSummary>> loadLocalCatalog(QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ThreadCatalogPage> refreshCatalogPage(QString, int, std::optional<ThreadCatalogCursor>, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ThreadMessagePage> loadOlderMessages(QString, QString, std::optional<ThreadMessageCursor>, int, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadDetails> createThread(QString, CreateConversationThreadInput, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadDetails> renameThread(QString, QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<void> deleteThread(QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadDetails> assignThreadToProject(QString, QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadDetails> removeThreadFromProject(QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString, ConversationThreadLocalMetadataUpdate, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<void> persistMessage(QString, ConversationThreadMessage, bool, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<void> markMessageSynchronized(QString, QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<void> updateMessageState(QString, ThreadMessageStateUpdate, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ThreadConversationSnapshot> uploadImages(QString, UploadConversationThreadMessageInput, int, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ThreadConversationSnapshot> uploadFiles(QString, UploadConversationThreadMessageInput, int, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<QList<ConversationThreadTask>> loadTasks(QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadMessageUserState> favoriteMessage(QString, QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ConversationThreadMessageUserState> unfavoriteMessage(QString, QString, QString, platform::CancellationToken) override { throw AuthError::unknown(); }
    QCoro::Task<ThreadFavoriteMessagesPage> loadFavoriteMessages(QString, std::optional<QString>, int, std::optional<ThreadFavoriteCursor>, platform::CancellationToken) override { throw AuthError::unknown(); }
};

// A snapshot of one thread with one assistant message.
inline ThreadConversationSnapshot snapshotOf(const QString& threadID, const QString& status = {})
{
    ThreadConversationSnapshot snapshot;
    snapshot.details.id = ConversationThreadID(threadID);
    snapshot.details.ownerUserID = "u1";
    snapshot.details.name = "Plans";
    snapshot.details.llmProvider = "openai";
    if (!status.isEmpty())
        snapshot.details.status = status;
    snapshot.details.createdAt = QDateTime::fromString("2024-05-01T09:00:00Z", Qt::ISODate);
    snapshot.details.updatedAt = snapshot.details.createdAt;
    snapshot.messages.hasMore = true;
    return snapshot;
}

// A recorder whose platform recording the test starts, fills and ends.
class FakeRecorder : public VelmorAudioRecorder {
public:
    explicit FakeRecorder(QString folder) : m_folder(std::move(folder)) {}

    QByteArray audio = "m4a-bytes";
    bool refuse = false;
    bool recording = false;
    bool deleted = false;
    int starts = 0;

    QCoro::Task<> startRecording() override
    {
        if (refuse)
            throw std::runtime_error("Microphone access denied");
        ++starts;
        recording = true;
        deleted = false;
        m_file = m_folder + "/take" + QString::number(starts) + ".m4a";
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly))
            file.write(audio);
        co_return;
    }
    bool hasRecorder() const override { return recording; }
    void stopRecorder() override { recording = false; }
    std::optional<QString> fileURL() const override
    {
        return m_file.isEmpty() ? std::nullopt : std::optional<QString>(m_file);
    }
    void setStopping(bool) override {}
    void stopMeterTimer() override {}
    void deleteRecordingFile() override
    {
        if (!m_file.isEmpty())
            QFile::remove(m_file);
        deleted = true;
    }

private:
    QString m_folder;
    QString m_file;
};

// A session manager over in-memory secrets and a throwaway defaults file.
struct ChatSession {
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath("defaults.json")};
    std::shared_ptr<TokenStorage> tokens =
        std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults);
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessions{tokens, users};

    void signIn(const QString& accessToken = "access-1")
    {
        AuthenticatedSession session;
        session.accessToken = accessToken;
        session.refreshToken = "refresh-1";
        session.tokenType = "bearer";
        session.userID = "u1";
        sessions.saveSession(session);
    }
};

// One signed-in user (unless told otherwise) and one chat.
struct ChatFixture : ChatSession {
    std::shared_ptr<FakeStreamingService> service = std::make_shared<FakeStreamingService>();
    MessageStreamCoordinator coordinator{service};
    std::shared_ptr<ScriptedThreadRepository> repository = std::make_shared<ScriptedThreadRepository>();

    ThreadModuleDependencies dependencies(const QString& userID = "u1") const
    {
        return ThreadModuleDependencies{userID, ThreadModuleUseCases::make(repository)};
    }
    std::unique_ptr<ChatViewModel> makeChat(std::shared_ptr<TranscribeJournalAudioUseCase> transcribe = {},
                                            AudioRecorderFactory factory = {})
    {
        auto chat = std::make_unique<ChatViewModel>(&coordinator, &sessions, nullptr, std::move(transcribe),
                                                    std::move(factory));
        chat->setUserDefaults(&defaults);
        return chat;
    }
};

} // namespace velmor::test
