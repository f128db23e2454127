#pragma once

// The one entry through which the chat, the thread catalogue and the projects reach the thread
// module: one small use case per operation, grouped by area, all on the same repository. A use
// case checks and cleans what it is given (ThreadModuleInputChecks), throws the module's domain
// errors for bad input before anything else happens, and otherwise hands the call to its
// repository, whose errors pass through unchanged.
//
// Every `execute` is a coroutine that keeps its repository alive for as long as it runs, so a
// bundle may be dropped (the user changed) while its operations are still under way.

#include "features/threads/domain/ThreadRepositoryProtocols.h"
#include "features/threads/domain/ThreadSyncMetadata.h"

#include <memory>

namespace velmor {

template<class Repository>
class ThreadModuleUseCase {
public:
    explicit ThreadModuleUseCase(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {}
    const std::shared_ptr<Repository>& repository() const { return m_repository; }

protected:
    std::shared_ptr<Repository> m_repository;
};

// Catalogue.

class LoadLocalThreadCatalog : public ThreadModuleUseCase<ThreadCatalogRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<QList<ConversationThreadSummary>> execute(QString userID, platform::CancellationToken cancel = {}) const;
};

class RefreshThreadCatalogPage : public ThreadModuleUseCase<ThreadCatalogRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ThreadCatalogPage> execute(QString userID, int pageSize, std::optional<ThreadCatalogCursor> cursor,
                                           platform::CancellationToken cancel = {}) const;
};

// Conversation.

class LoadThreadConversation : public ThreadModuleUseCase<ThreadConversationRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    // The snapshot always comes from the local cache; the service is asked first as
    // `refreshesFirst` decides, and once more when the cache still lacks the thread.
    QCoro::Task<ThreadConversationSnapshot> execute(QString userID, QString threadID, int pageSize,
                                                    std::optional<bool> refresh,
                                                    platform::CancellationToken cancel = {}) const;

    // The cache-or-refresh decision: `refresh` true always refreshes, false only when the cached
    // snapshot is not current (complete, both change times known, the snapshot's not earlier),
    // absent never.
    static bool refreshesFirst(std::optional<bool> refresh, const ThreadSyncMetadata& metadata);
};

class LoadOlderThreadMessages : public ThreadModuleUseCase<ThreadConversationRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ThreadMessagePage> execute(QString userID, QString threadID, std::optional<ThreadMessageCursor> cursor,
                                           int pageSize, platform::CancellationToken cancel = {}) const;
};

// Management.

class CreateConversationThread : public ThreadModuleUseCase<ThreadManagementRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ConversationThreadDetails> execute(QString userID, CreateConversationThreadInput input,
                                                   platform::CancellationToken cancel = {}) const;
};

class RenameConversationThread : public ThreadModuleUseCase<ThreadManagementRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ConversationThreadDetails> execute(QString userID, QString threadID, QString name,
                                                   platform::CancellationToken cancel = {}) const;
};

class DeleteConversationThread : public ThreadModuleUseCase<ThreadManagementRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<void> execute(QString userID, QString threadID, platform::CancellationToken cancel = {}) const;
};

class AssignConversationThreadToProject : public ThreadModuleUseCase<ThreadManagementRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ConversationThreadDetails> execute(QString userID, QString threadID, QString projectID,
                                                   platform::CancellationToken cancel = {}) const;
};

class RemoveConversationThreadFromProject : public ThreadModuleUseCase<ThreadManagementRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ConversationThreadDetails> execute(QString userID, QString threadID,
                                                   platform::CancellationToken cancel = {}) const;
};

class UpdateConversationThreadLocalMetadata : public ThreadModuleUseCase<ThreadManagementRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    // The update's thread ID is checked; the update goes on unchanged.
    QCoro::Task<ConversationThreadDetails> execute(QString userID, ConversationThreadLocalMetadataUpdate update,
                                                   platform::CancellationToken cancel = {}) const;
};

// Messages.

class PersistConversationThreadMessage : public ThreadModuleUseCase<ThreadMessageRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    // The message's thread ID is checked; the message goes on unchanged.
    QCoro::Task<void> execute(QString userID, ConversationThreadMessage message, bool isPending,
                              platform::CancellationToken cancel = {}) const;
};

class MarkThreadMessageSynchronized : public ThreadModuleUseCase<ThreadMessageRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<void> execute(QString userID, QString threadID, QString messageID,
                              platform::CancellationToken cancel = {}) const;
};

class UpdateConversationThreadMessageState : public ThreadModuleUseCase<ThreadMessageRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    // The update's thread and message IDs are checked; the update goes on unchanged.
    QCoro::Task<void> execute(QString userID, ThreadMessageStateUpdate update,
                              platform::CancellationToken cancel = {}) const;
};

// Uploads: a user message with attached files; the answer is the thread's newest page.

class UploadConversationThreadImages : public ThreadModuleUseCase<ThreadUploadRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ThreadConversationSnapshot> execute(QString userID, UploadConversationThreadMessageInput input,
                                                    int pageSize = 30, platform::CancellationToken cancel = {}) const;
};

class UploadConversationThreadFiles : public ThreadModuleUseCase<ThreadUploadRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ThreadConversationSnapshot> execute(QString userID, UploadConversationThreadMessageInput input,
                                                    int pageSize = 30, platform::CancellationToken cancel = {}) const;
};

// Tasks.

class LoadConversationThreadTasks : public ThreadModuleUseCase<ThreadTaskRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<QList<ConversationThreadTask>> execute(QString userID, QString threadID,
                                                       platform::CancellationToken cancel = {}) const;
};

// Favourites.

class FavoriteConversationThreadMessage : public ThreadModuleUseCase<ThreadFavoriteRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ConversationThreadMessageUserState> execute(QString userID, QString threadID, QString messageID,
                                                            platform::CancellationToken cancel = {}) const;
};

class UnfavoriteConversationThreadMessage : public ThreadModuleUseCase<ThreadFavoriteRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<ConversationThreadMessageUserState> execute(QString userID, QString threadID, QString messageID,
                                                            platform::CancellationToken cancel = {}) const;
};

class LoadConversationThreadFavoriteMessages : public ThreadModuleUseCase<ThreadFavoriteRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    // Without a thread ID, the user's favourites across threads. A blank cursor is none.
    QCoro::Task<ThreadFavoriteMessagesPage> execute(QString userID, std::optional<QString> threadID, int pageSize,
                                                    std::optional<QString> cursor,
                                                    platform::CancellationToken cancel = {}) const;
};

// Sharing.

class CreateConversationThreadShareLink : public ThreadModuleUseCase<ThreadSharingRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    // No lifetime: a link that never expires. A lifetime of 0 or less fails with
    // invalidShareExpiration.
    QCoro::Task<ConversationThreadShareLink> execute(QString userID, QString threadID,
                                                     std::optional<qint64> expiresInSeconds,
                                                     platform::CancellationToken cancel = {}) const;
};

class DeleteConversationThreadShareLink : public ThreadModuleUseCase<ThreadSharingRepositoryProtocol> {
public:
    using ThreadModuleUseCase::ThreadModuleUseCase;
    QCoro::Task<void> execute(QString userID, QString threadID, platform::CancellationToken cancel = {}) const;
};

// The bundle. A value: copies share the same use-case objects and the one repository.
struct ThreadModuleUseCases {
    struct Catalog {
        std::shared_ptr<LoadLocalThreadCatalog> loadLocal;
        std::shared_ptr<RefreshThreadCatalogPage> refreshPage;
    };
    struct Conversation {
        std::shared_ptr<LoadThreadConversation> load;
        std::shared_ptr<LoadOlderThreadMessages> loadOlderMessages;
    };
    struct Management {
        std::shared_ptr<CreateConversationThread> create;
        std::shared_ptr<RenameConversationThread> rename;
        std::shared_ptr<DeleteConversationThread> remove; // the thread's deletion ("delete")
        std::shared_ptr<AssignConversationThreadToProject> assignToProject;
        std::shared_ptr<RemoveConversationThreadFromProject> removeFromProject;
        std::shared_ptr<UpdateConversationThreadLocalMetadata> updateLocalMetadata;
    };
    struct Messages {
        std::shared_ptr<PersistConversationThreadMessage> persist;
        std::shared_ptr<MarkThreadMessageSynchronized> markSynchronized;
        std::shared_ptr<UpdateConversationThreadMessageState> updateState;
    };
    struct Uploads {
        std::shared_ptr<UploadConversationThreadImages> uploadImages;
        std::shared_ptr<UploadConversationThreadFiles> uploadFiles;
    };
    struct Tasks {
        std::shared_ptr<LoadConversationThreadTasks> load;
    };
    struct Favorites {
        std::shared_ptr<FavoriteConversationThreadMessage> favorite;
        std::shared_ptr<UnfavoriteConversationThreadMessage> unfavorite;
        std::shared_ptr<LoadConversationThreadFavoriteMessages> load;
    };
    struct Sharing {
        std::shared_ptr<CreateConversationThreadShareLink> create;
        std::shared_ptr<DeleteConversationThreadShareLink> remove; // the link's deletion ("delete")
    };

    Catalog catalog;
    Conversation conversation;
    Management management;
    Messages messages;
    Uploads uploads;
    Tasks tasks;
    Favorites favorites;
    Sharing sharing;

    // Every use case on `repository`.
    static ThreadModuleUseCases make(const std::shared_ptr<ThreadRepositoryProtocol>& repository);
};

} // namespace velmor
