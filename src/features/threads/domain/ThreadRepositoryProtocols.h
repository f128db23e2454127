#pragma once

// What the thread module's use cases need of its repository, one protocol per area. One object
// (DefaultThreadRepository) serves all eight; every use case holds it as the protocol of its area.
//
// Identifiers arrive trimmed and non-blank: the use cases check them first. Every operation may
// be given a cancellation token; an operation that writes to the cache checks it after the
// service has answered and before the first local write, and then throws CancelledError.
// Coroutine arguments are taken by value.

#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ConversationThreadLocalMetadataUpdate.h"
#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ConversationThreadMessageUserState.h"
#include "features/threads/domain/ConversationThreadShareLink.h"
#include "features/threads/domain/ConversationThreadSummary.h"
#include "features/threads/domain/ConversationThreadTask.h"
#include "features/threads/domain/CreateConversationThreadInput.h"
#include "features/threads/domain/ThreadCatalogCursor.h"
#include "features/threads/domain/ThreadCatalogPage.h"
#include "features/threads/domain/ThreadConversationSnapshot.h"
#include "features/threads/domain/ThreadFavoriteCursor.h"
#include "features/threads/domain/ThreadFavoriteMessagesPage.h"
#include "features/threads/domain/ThreadMessageCursor.h"
#include "features/threads/domain/ThreadMessagePage.h"
#include "features/threads/domain/ThreadMessageStateUpdate.h"
#include "features/threads/domain/UploadConversationThreadMessageInput.h"
#include "platform/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

class ThreadCatalogRepositoryProtocol {
public:
    virtual ~ThreadCatalogRepositoryProtocol() = default;
    // The user's visible threads as cached, newest change first. Never asks the service.
    virtual QCoro::Task<QList<ConversationThreadSummary>> loadLocalCatalog(QString userID,
                                                                           platform::CancellationToken cancel = {}) = 0;
    // One page from the service; its threads are cached and their change times recorded.
    virtual QCoro::Task<ThreadCatalogPage> refreshCatalogPage(QString userID, int pageSize,
                                                              std::optional<ThreadCatalogCursor> cursor,
                                                              platform::CancellationToken cancel = {}) = 0;
};

class ThreadConversationRepositoryProtocol {
public:
    virtual ~ThreadConversationRepositoryProtocol() = default;
    // Local first. `refresh`: true always asks the service first, false only when the cached
    // copy is not current, absent never. The answer is always what the cache then holds.
    virtual QCoro::Task<ThreadConversationSnapshot> loadConversation(QString userID, QString threadID,
                                                                     std::optional<bool> refresh, int pageSize,
                                                                     platform::CancellationToken cancel = {}) = 0;
    // The cached page before `cursor` (the newest page without one). Never asks the service.
    virtual QCoro::Task<ThreadMessagePage> loadOlderMessages(QString userID, QString threadID,
                                                             std::optional<ThreadMessageCursor> cursor, int pageSize,
                                                             platform::CancellationToken cancel = {}) = 0;
};

class ThreadManagementRepositoryProtocol {
public:
    virtual ~ThreadManagementRepositoryProtocol() = default;
    virtual QCoro::Task<ConversationThreadDetails> createThread(QString userID, CreateConversationThreadInput input,
                                                                platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<ConversationThreadDetails> renameThread(QString userID, QString threadID, QString name,
                                                                platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<void> deleteThread(QString userID, QString threadID, platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<ConversationThreadDetails> assignThreadToProject(QString userID, QString threadID,
                                                                         QString projectID,
                                                                         platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<ConversationThreadDetails> removeThreadFromProject(QString userID, QString threadID,
                                                                           platform::CancellationToken cancel = {}) = 0;
    // Changes the cached thread only; the service is not asked.
    virtual QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString userID,
                                                                       ConversationThreadLocalMetadataUpdate update,
                                                                       platform::CancellationToken cancel = {}) = 0;
};

class ThreadMessageRepositoryProtocol {
public:
    virtual ~ThreadMessageRepositoryProtocol() = default;
    // Caches a message the client wrote or received; a pending one survives conversation
    // refreshes until it is marked synchronised.
    virtual QCoro::Task<void> persistMessage(QString userID, ConversationThreadMessage message, bool isPending,
                                             platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<void> markMessageSynchronized(QString userID, QString threadID, QString messageID,
                                                      platform::CancellationToken cancel = {}) = 0;
    // Applies a read or favourite state to the cached message.
    virtual QCoro::Task<void> updateMessageState(QString userID, ThreadMessageStateUpdate update,
                                                 platform::CancellationToken cancel = {}) = 0;
};

class ThreadUploadRepositoryProtocol {
public:
    virtual ~ThreadUploadRepositoryProtocol() = default;
    virtual QCoro::Task<ThreadConversationSnapshot> uploadImages(QString userID,
                                                                 UploadConversationThreadMessageInput input,
                                                                 int pageSize, platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<ThreadConversationSnapshot> uploadFiles(QString userID,
                                                                UploadConversationThreadMessageInput input,
                                                                int pageSize, platform::CancellationToken cancel = {}) = 0;
};

class ThreadTaskRepositoryProtocol {
public:
    virtual ~ThreadTaskRepositoryProtocol() = default;
    virtual QCoro::Task<QList<ConversationThreadTask>> loadTasks(QString userID, QString threadID,
                                                                 platform::CancellationToken cancel = {}) = 0;
};

class ThreadFavoriteRepositoryProtocol {
public:
    virtual ~ThreadFavoriteRepositoryProtocol() = default;
    virtual QCoro::Task<ConversationThreadMessageUserState> favoriteMessage(QString userID, QString threadID,
                                                                            QString messageID,
                                                                            platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<ConversationThreadMessageUserState> unfavoriteMessage(QString userID, QString threadID,
                                                                              QString messageID,
                                                                              platform::CancellationToken cancel = {}) = 0;
    // One thread's favourites, or the user's across threads without a thread ID.
    virtual QCoro::Task<ThreadFavoriteMessagesPage> loadFavoriteMessages(QString userID,
                                                                         std::optional<QString> threadID, int pageSize,
                                                                         std::optional<ThreadFavoriteCursor> cursor,
                                                                         platform::CancellationToken cancel = {}) = 0;
};

class ThreadSharingRepositoryProtocol {
public:
    virtual ~ThreadSharingRepositoryProtocol() = default;
    // No lifetime: a link that never expires.
    virtual QCoro::Task<ConversationThreadShareLink> createShareLink(QString userID, QString threadID,
                                                                     std::optional<qint64> expiresInSeconds,
                                                                     platform::CancellationToken cancel = {}) = 0;
    virtual QCoro::Task<void> deleteShareLink(QString userID, QString threadID,
                                              platform::CancellationToken cancel = {}) = 0;
};

// The one repository of a user's thread module, under all eight protocols.
class ThreadRepositoryProtocol : public ThreadCatalogRepositoryProtocol,
                                 public ThreadConversationRepositoryProtocol,
                                 public ThreadManagementRepositoryProtocol,
                                 public ThreadMessageRepositoryProtocol,
                                 public ThreadUploadRepositoryProtocol,
                                 public ThreadTaskRepositoryProtocol,
                                 public ThreadFavoriteRepositoryProtocol,
                                 public ThreadSharingRepositoryProtocol {
};

} // namespace velmor
