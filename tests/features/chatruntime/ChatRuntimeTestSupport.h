#pragma once

// The chat runtime's fixtures: one user's real thread module over a temporary store with a
// scripted service, a repository wrapper that lets a test hold or fail single operations, and a
// stand-in chat that publishes a thread.

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/threads/FakeThreadModuleAPI.h"
#include "features/threads/data/DefaultThreadRepository.h"
#include "features/threads/data/ThreadLocalStore.h"
#include "features/threads/data/ThreadSyncMetadataStore.h"
#include "store/PersistenceController.h"
#include "support/TaskOutcome.h"
#include "support/TestGate.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace velmor::test {

// The real repository, with the message and metadata writes observable: each call is recorded,
// may be held on a gate, and may be made to fail.
class ObservedRepository : public ThreadRepositoryProtocol {
public:
    explicit ObservedRepository(std::shared_ptr<DefaultThreadRepository> inner) : m_inner(std::move(inner)) {}

    QStringList calls;
    TestGate markGate, metadataGate, persistGate;
    bool failMark = false;
    qsizetype count(const QString& operation) const
    {
        qsizetype n = 0;
        for (const QString& call : calls)
            n += call.section(u' ', 0, 0) == operation ? 1 : 0;
        return n;
    }

    QCoro::Task<QList<ConversationThreadSummary>> loadLocalCatalog(QString userID, platform::CancellationToken c) override
    {
        return m_inner->loadLocalCatalog(userID, c);
    }
    QCoro::Task<ThreadCatalogPage> refreshCatalogPage(QString userID, int pageSize, std::optional<ThreadCatalogCursor> cursor,
                                                      platform::CancellationToken c) override
    {
        return m_inner->refreshCatalogPage(userID, pageSize, cursor, c);
    }
    QCoro::Task<ThreadConversationSnapshot> loadConversation(QString userID, QString threadID, std::optional<bool> refresh,
                                                             int pageSize, platform::CancellationToken c) override
    {
        calls << "loadConversation " + threadID;
        return m_inner->loadConversation(userID, threadID, refresh, pageSize, c);
    }
    QCoro::Task<ThreadMessagePage> loadOlderMessages(QString userID, QString threadID,
                                                     std::optional<ThreadMessageCursor> cursor, int pageSize,
                                                     platform::CancellationToken c) override
    {
        calls << "loadOlderMessages " + threadID;
        return m_inner->loadOlderMessages(userID, threadID, cursor, pageSize, c);
    }
    QCoro::Task<ConversationThreadDetails> createThread(QString userID, CreateConversationThreadInput input,
                                                        platform::CancellationToken c) override
    {
        return m_inner->createThread(userID, input, c);
    }
    QCoro::Task<ConversationThreadDetails> renameThread(QString userID, QString threadID, QString name,
                                                        platform::CancellationToken c) override
    {
        return m_inner->renameThread(userID, threadID, name, c);
    }
    QCoro::Task<void> deleteThread(QString userID, QString threadID, platform::CancellationToken c) override
    {
        return m_inner->deleteThread(userID, threadID, c);
    }
    QCoro::Task<ConversationThreadDetails> assignThreadToProject(QString userID, QString threadID, QString projectID,
                                                                 platform::CancellationToken c) override
    {
        return m_inner->assignThreadToProject(userID, threadID, projectID, c);
    }
    QCoro::Task<ConversationThreadDetails> removeThreadFromProject(QString userID, QString threadID,
                                                                   platform::CancellationToken c) override
    {
        return m_inner->removeThreadFromProject(userID, threadID, c);
    }
    QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString userID, ConversationThreadLocalMetadataUpdate update,
                                                               platform::CancellationToken c) override
    {
        calls << "updateLocalMetadata " + update.threadID.rawValue;
        co_await metadataGate.pass();
        co_return co_await m_inner->updateLocalMetadata(userID, update, c);
    }
    QCoro::Task<void> persistMessage(QString userID, ConversationThreadMessage message, bool isPending,
                                     platform::CancellationToken c) override
    {
        calls << "persistMessage " + message.id;
        co_await persistGate.pass();
        co_await m_inner->persistMessage(userID, message, isPending, c);
    }
    QCoro::Task<void> markMessageSynchronized(QString userID, QString threadID, QString messageID,
                                              platform::CancellationToken c) override
    {
        calls << "markMessageSynchronized " + threadID + u' ' + messageID;
        co_await markGate.pass();
        if (failMark)
            throw CancelledError();
        co_await m_inner->markMessageSynchronized(userID, threadID, messageID, c);
    }
    QCoro::Task<void> updateMessageState(QString userID, ThreadMessageStateUpdate update,
                                         platform::CancellationToken c) override
    {
        return m_inner->updateMessageState(userID, update, c);
    }
    QCoro::Task<ThreadConversationSnapshot> uploadImages(QString userID, UploadConversationThreadMessageInput input,
                                                         int pageSize, platform::CancellationToken c) override
    {
        return m_inner->uploadImages(userID, input, pageSize, c);
    }
    QCoro::Task<ThreadConversationSnapshot> uploadFiles(QString userID, UploadConversationThreadMessageInput input,
                                                        int pageSize, platform::CancellationToken c) override
    {
        return m_inner->uploadFiles(userID, input, pageSize, c);
    }
    QCoro::Task<QList<ConversationThreadTask>> loadTasks(QString userID, QString threadID,
                                                         platform::CancellationToken c) override
    {
        return m_inner->loadTasks(userID, threadID, c);
    }
    QCoro::Task<ConversationThreadMessageUserState> favoriteMessage(QString userID, QString threadID, QString messageID,
                                                                    platform::CancellationToken c) override
    {
        return m_inner->favoriteMessage(userID, threadID, messageID, c);
    }
    QCoro::Task<ConversationThreadMessageUserState> unfavoriteMessage(QString userID, QString threadID,
                                                                      QString messageID,
                                                                      platform::CancellationToken c) override
    {
        return m_inner->unfavoriteMessage(userID, threadID, messageID, c);
    }
    QCoro::Task<ThreadFavoriteMessagesPage> loadFavoriteMessages(QString userID, std::optional<QString> threadID,
                                                                 int pageSize, std::optional<ThreadFavoriteCursor> cursor,
                                                                 platform::CancellationToken c) override
    {
        return m_inner->loadFavoriteMessages(userID, threadID, pageSize, cursor, c);
    }
    QCoro::Task<ConversationThreadShareLink> createShareLink(QString userID, QString threadID,
                                                             std::optional<qint64> expiresInSeconds,
                                                             platform::CancellationToken c) override
    {
        return m_inner->createShareLink(userID, threadID, expiresInSeconds, c);
    }
    QCoro::Task<void> deleteShareLink(QString userID, QString threadID, platform::CancellationToken c) override
    {
        return m_inner->deleteShareLink(userID, threadID, c);
    }

private:
    std::shared_ptr<DefaultThreadRepository> m_inner;
};

// One user's thread module on disk.
struct ThreadModule {
    QTemporaryDir folder;
    PersistenceController controller{folder.filePath(QStringLiteral("Tarvo.sqlite"))};
    std::shared_ptr<FakeThreadModuleAPI> api = std::make_shared<FakeThreadModuleAPI>();
    std::shared_ptr<ThreadLocalStore> store = std::make_shared<ThreadLocalStore>(controller);
    std::shared_ptr<ThreadSyncMetadataStore> metadata =
        std::make_shared<ThreadSyncMetadataStore>(folder.filePath(QStringLiteral("metadata")));
    std::shared_ptr<ObservedRepository> repository =
        std::make_shared<ObservedRepository>(DefaultThreadRepository::make(api, store, metadata));

    ThreadModuleDependencies dependencies(const QString& userID = QStringLiteral("u1")) const
    {
        return ThreadModuleDependencies{userID, ThreadModuleUseCases::make(repository)};
    }

    template<class T>
    T value(QCoro::Task<T> task)
    {
        auto outcome = runTask(std::move(task));
        if (!outcome.succeeded()) {
            ADD_FAILURE() << "failed: " << localizedDescription(outcome.error).toStdString();
            return T{};
        }
        return std::move(*outcome.value);
    }
    void run(QCoro::Task<void> task)
    {
        auto outcome = runTask(std::move(task));
        if (!outcome.succeeded())
            ADD_FAILURE() << "failed: " << localizedDescription(outcome.error).toStdString();
    }

    // A cached thread record of the user.
    void cacheThread(const QString& threadID, ConversationThreadKind kind = ConversationThreadKind::message,
                     std::optional<QString> projectID = std::nullopt, const QString& name = QStringLiteral("Plans"))
    {
        ConversationThreadSummary summary;
        summary.id = ConversationThreadID(threadID);
        summary.ownerUserID = QStringLiteral("u1");
        summary.name = name;
        summary.kind = kind;
        summary.projectID = projectID;
        summary.llmProvider = QStringLiteral("openai");
        summary.createdAt = QDateTime::fromString(QStringLiteral("2024-05-01T09:00:00Z"), Qt::ISODate);
        summary.updatedAt = summary.createdAt;
        run(store->upsertThreadSummaries({summary}, QStringLiteral("u1")));
    }
    std::optional<ConversationThreadDetails> cached(const QString& threadID)
    {
        return value(store->fetchThreadDetails(QStringLiteral("u1"), threadID));
    }
    QSet<QString> pendingIDs(const QString& threadID)
    {
        return value(metadata->metadata(QStringLiteral("u1"), threadID)).pendingMessageIDs;
    }
};

// A chat that publishes a thread and keeps others in its cache.
class FakeChat : public QObject {
    Q_OBJECT
public:
    std::optional<Thread> thread;
    QHash<QString, Thread> cachedThreads;
    int subscriptions = 0;

    void publish(std::optional<Thread> value)
    {
        thread = std::move(value);
        emit threadChanged();
    }

    ChatThreadRuntimeOwnerAccess access()
    {
        ChatThreadRuntimeOwnerAccess access;
        access.shownThread = [](QObject* owner) { return static_cast<FakeChat*>(owner)->thread; };
        access.cachedThread = [](QObject* owner, const QString& id) -> std::optional<Thread> {
            const auto& cache = static_cast<FakeChat*>(owner)->cachedThreads;
            return cache.contains(id) ? std::optional<Thread>(cache.value(id)) : std::nullopt;
        };
        access.observeThread = [](QObject* owner, std::function<void()> onChange) {
            auto* chat = static_cast<FakeChat*>(owner);
            ++chat->subscriptions;
            return QObject::connect(chat, &FakeChat::threadChanged, chat, std::move(onChange));
        };
        return access;
    }
    std::shared_ptr<ChatThreadModuleRuntimeState> state()
    {
        return ChatThreadModuleRuntimeStateStore::runtimeState(this, access());
    }

signals:
    void threadChanged();
};

// Runs the event loop until `done` holds (or fails the test after a while).
inline void waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    EXPECT_TRUE(QTest::qWaitFor(done, timeoutMs));
}

// A few turns of the event loop and the store's worker, for "nothing more happens" checks.
inline void settle()
{
    QTest::qWait(50);
}

inline Message chatMessage(const QString& id, MessageSender sender, const char* createdAt = "2024-05-01T10:00:00.000Z")
{
    Message message;
    message.id = id;
    message.messageID = id;
    message.sender = sender;
    message.createdAt = QDateTime::fromString(QString::fromLatin1(createdAt), Qt::ISODateWithMs);
    ContentPart part(ContentPart::ContentType::text);
    part.text = QStringLiteral("text of ") + id;
    message.content << part;
    return message;
}

// Thread `id` whose working message is `messageID`, holding the given messages.
inline Thread chatThread(const QString& id, QList<Message> messages = {}, std::optional<QString> messageID = std::nullopt)
{
    Thread thread;
    thread.threadID = id;
    thread.name = QStringLiteral("Plans");
    thread.type = QStringLiteral("message");
    thread.messages = std::move(messages);
    thread.messageID = std::move(messageID);
    return thread;
}

} // namespace velmor::test
