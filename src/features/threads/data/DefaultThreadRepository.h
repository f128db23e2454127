#pragma once

#include "features/threads/data/ThreadLocalStoreProtocol.h"
#include "features/threads/data/ThreadModuleAPIProtocol.h"
#include "features/threads/data/ThreadSyncMetadataStore.h"
#include "features/threads/domain/ThreadRepositoryProtocols.h"

#include <memory>

namespace velmor {

// The thread module's one repository: the service (through the thread API), the user's cache of
// threads and messages, and the user's sync bookkeeping, joined operation by operation.
//
// - Reads are local first: a conversation comes from the cache, which is refreshed from the
//   service only when the caller asks or the bookkeeping says the cached copy is not current.
//   Older messages page from the cache only.
// - Changes go to the service first; the cache and the bookkeeping are written only after the
//   answer has passed its checks: an answer for another user (a non-blank "user_id" that is not
//   the one asked for) or for another thread or message than the one asked for is refused whole
//   and nothing of it is written.
// - A message written locally as pending survives every conversation refresh until it is marked
//   synchronised.
//
// It keeps no state of its own besides its three collaborators. Every operation holds the
// repository alive while it runs, so the user runtime that made it may drop it meanwhile. A
// cancelled token stops a change after the service's answer and before the first local write
// (CancelledError); once local writing has begun, the operation completes it.
class DefaultThreadRepository final : public ThreadRepositoryProtocol,
                                      public std::enable_shared_from_this<DefaultThreadRepository> {
public:
    static std::shared_ptr<DefaultThreadRepository> make(std::shared_ptr<ThreadModuleAPIProtocol> api,
                                                         std::shared_ptr<ThreadLocalStoreProtocol> localStore,
                                                         std::shared_ptr<ThreadSyncMetadataStore> metadataStore);

    const std::shared_ptr<ThreadModuleAPIProtocol>& api() const { return m_api; }
    const std::shared_ptr<ThreadLocalStoreProtocol>& localStore() const { return m_localStore; }
    const std::shared_ptr<ThreadSyncMetadataStore>& metadataStore() const { return m_metadataStore; }

    // Catalogue.
    QCoro::Task<QList<ConversationThreadSummary>> loadLocalCatalog(QString userID,
                                                                   platform::CancellationToken cancel = {}) override;
    QCoro::Task<ThreadCatalogPage> refreshCatalogPage(QString userID, int pageSize,
                                                      std::optional<ThreadCatalogCursor> cursor,
                                                      platform::CancellationToken cancel = {}) override;

    // Conversation.
    QCoro::Task<ThreadConversationSnapshot> loadConversation(QString userID, QString threadID,
                                                             std::optional<bool> refresh, int pageSize,
                                                             platform::CancellationToken cancel = {}) override;
    QCoro::Task<ThreadMessagePage> loadOlderMessages(QString userID, QString threadID,
                                                     std::optional<ThreadMessageCursor> cursor, int pageSize,
                                                     platform::CancellationToken cancel = {}) override;
    // Re-reads one conversation from the service into the cache, keeping the pending messages,
    // and marks the cached snapshot complete.
    QCoro::Task<void> refreshConversation(QString userID, QString threadID, platform::CancellationToken cancel = {});

    // Management.
    QCoro::Task<ConversationThreadDetails> createThread(QString userID, CreateConversationThreadInput input,
                                                        platform::CancellationToken cancel = {}) override;
    QCoro::Task<ConversationThreadDetails> renameThread(QString userID, QString threadID, QString name,
                                                        platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> deleteThread(QString userID, QString threadID, platform::CancellationToken cancel = {}) override;
    QCoro::Task<ConversationThreadDetails> assignThreadToProject(QString userID, QString threadID, QString projectID,
                                                                 platform::CancellationToken cancel = {}) override;
    QCoro::Task<ConversationThreadDetails> removeThreadFromProject(QString userID, QString threadID,
                                                                   platform::CancellationToken cancel = {}) override;
    QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString userID,
                                                               ConversationThreadLocalMetadataUpdate update,
                                                               platform::CancellationToken cancel = {}) override;

    // Messages.
    QCoro::Task<void> persistMessage(QString userID, ConversationThreadMessage message, bool isPending,
                                     platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> markMessageSynchronized(QString userID, QString threadID, QString messageID,
                                              platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> updateMessageState(QString userID, ThreadMessageStateUpdate update,
                                         platform::CancellationToken cancel = {}) override;

    // Uploads.
    QCoro::Task<ThreadConversationSnapshot> uploadImages(QString userID, UploadConversationThreadMessageInput input,
                                                         int pageSize, platform::CancellationToken cancel = {}) override;
    QCoro::Task<ThreadConversationSnapshot> uploadFiles(QString userID, UploadConversationThreadMessageInput input,
                                                        int pageSize, platform::CancellationToken cancel = {}) override;

    // Tasks.
    QCoro::Task<QList<ConversationThreadTask>> loadTasks(QString userID, QString threadID,
                                                         platform::CancellationToken cancel = {}) override;

    // Favourites. A changed favourite whose message is not cached is still a success, and a
    // favourites page updates only the messages the cache holds.
    QCoro::Task<ConversationThreadMessageUserState> favoriteMessage(QString userID, QString threadID, QString messageID,
                                                                    platform::CancellationToken cancel = {}) override;
    QCoro::Task<ConversationThreadMessageUserState> unfavoriteMessage(QString userID, QString threadID,
                                                                      QString messageID,
                                                                      platform::CancellationToken cancel = {}) override;
    QCoro::Task<ThreadFavoriteMessagesPage> loadFavoriteMessages(QString userID, std::optional<QString> threadID,
                                                                 int pageSize,
                                                                 std::optional<ThreadFavoriteCursor> cursor,
                                                                 platform::CancellationToken cancel = {}) override;

    // Sharing. Nothing is cached.
    QCoro::Task<ConversationThreadShareLink> createShareLink(QString userID, QString threadID,
                                                             std::optional<qint64> expiresInSeconds,
                                                             platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> deleteShareLink(QString userID, QString threadID,
                                      platform::CancellationToken cancel = {}) override;

    // Refuses a record that names another user: a "user_id" that is neither absent nor blank
    // must, trimmed, equal `userID` (responseAccountMismatch).
    static void checkResponseAccount(const std::optional<QString>& responseUserID, const QString& userID);

private:
    DefaultThreadRepository(std::shared_ptr<ThreadModuleAPIProtocol> api,
                            std::shared_ptr<ThreadLocalStoreProtocol> localStore,
                            std::shared_ptr<ThreadSyncMetadataStore> metadataStore);

    // Moves the cached thread's change time up to a newer stored message's.
    QCoro::Task<void> advanceThreadActivity(QString userID, ConversationThreadMessage message);
    // Caches the thread record a change answered with (its messages are not used) and records
    // its change time. The record must be the thread asked for.
    QCoro::Task<ConversationThreadDetails> storeThreadRecord(ConversationThreadResponseDTO response, QString userID,
                                                             QString expectedThreadID,
                                                             platform::CancellationToken cancel);
    QCoro::Task<ThreadConversationSnapshot> upload(ThreadMessageUploadKind kind, QString userID,
                                                   UploadConversationThreadMessageInput input, int pageSize,
                                                   platform::CancellationToken cancel);
    QCoro::Task<ConversationThreadMessageUserState> changeFavorite(bool favorite, QString userID, QString threadID,
                                                                   QString messageID,
                                                                   platform::CancellationToken cancel);
    // Applies a state to the cached message; a message the cache does not hold is skipped.
    QCoro::Task<void> applyStateToCachedMessage(QString userID, ThreadMessageStateUpdate update);

    std::shared_ptr<ThreadModuleAPIProtocol> m_api;
    std::shared_ptr<ThreadLocalStoreProtocol> m_localStore;
    std::shared_ptr<ThreadSyncMetadataStore> m_metadataStore;
};

} // namespace velmor
