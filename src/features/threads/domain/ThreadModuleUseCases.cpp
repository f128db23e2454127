#include "features/threads/domain/ThreadModuleUseCases.h"

#include "features/threads/domain/ThreadModuleInputChecks.h"
#include "features/threads/domain/ThreadSupplementalDomainError.h"

// Each execute copies its repository into the coroutine frame before the first suspension, so
// the operation does not depend on the use-case object once it runs.

namespace velmor {

using Checks = ThreadModuleInputChecks;

QCoro::Task<QList<ConversationThreadSummary>> LoadLocalThreadCatalog::execute(QString userID,
                                                                              platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    co_return co_await repository->loadLocalCatalog(user, cancel);
}

QCoro::Task<ThreadCatalogPage> RefreshThreadCatalogPage::execute(QString userID, int pageSize,
                                                                 std::optional<ThreadCatalogCursor> cursor,
                                                                 platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const int size = Checks::pageSize(pageSize);
    co_return co_await repository->refreshCatalogPage(user, size, cursor, cancel);
}

bool LoadThreadConversation::refreshesFirst(std::optional<bool> refresh, const ThreadSyncMetadata& metadata)
{
    if (!refresh)
        return false;
    return *refresh || !metadata.isSnapshotCurrent();
}

QCoro::Task<ThreadConversationSnapshot> LoadThreadConversation::execute(QString userID, QString threadID,
                                                                        int pageSize, std::optional<bool> refresh,
                                                                        platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    const int size = Checks::pageSize(pageSize);
    co_return co_await repository->loadConversation(user, thread, refresh, size, cancel);
}

QCoro::Task<ThreadMessagePage> LoadOlderThreadMessages::execute(QString userID, QString threadID,
                                                                std::optional<ThreadMessageCursor> cursor,
                                                                int pageSize, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    const int size = Checks::pageSize(pageSize);
    co_return co_await repository->loadOlderMessages(user, thread, cursor, size, cancel);
}

QCoro::Task<ConversationThreadDetails> CreateConversationThread::execute(QString userID,
                                                                         CreateConversationThreadInput input,
                                                                         platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    CreateConversationThreadInput checked = Checks::createInput(input);
    co_return co_await repository->createThread(user, std::move(checked), cancel);
}

QCoro::Task<ConversationThreadDetails> RenameConversationThread::execute(QString userID, QString threadID,
                                                                         QString name,
                                                                         platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const std::pair<QString, QString> checked = Checks::threadIDAndName(threadID, name);
    co_return co_await repository->renameThread(user, checked.first, checked.second, cancel);
}

QCoro::Task<void> DeleteConversationThread::execute(QString userID, QString threadID,
                                                    platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    co_await repository->deleteThread(user, thread, cancel);
}

QCoro::Task<ConversationThreadDetails> AssignConversationThreadToProject::execute(QString userID, QString threadID,
                                                                                  QString projectID,
                                                                                  platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const std::pair<QString, QString> checked =
        Checks::threadIDAndText(threadID, projectID, ThreadModuleDomainError::Kind::missingProjectID);
    co_return co_await repository->assignThreadToProject(user, checked.first, checked.second, cancel);
}

QCoro::Task<ConversationThreadDetails> RemoveConversationThreadFromProject::execute(
    QString userID, QString threadID, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    co_return co_await repository->removeThreadFromProject(user, thread, cancel);
}

QCoro::Task<ConversationThreadDetails> UpdateConversationThreadLocalMetadata::execute(
    QString userID, ConversationThreadLocalMetadataUpdate update, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    Checks::threadID(update.threadID.rawValue);
    co_return co_await repository->updateLocalMetadata(user, std::move(update), cancel);
}

QCoro::Task<void> PersistConversationThreadMessage::execute(QString userID, ConversationThreadMessage message,
                                                            bool isPending, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    Checks::threadID(message.threadID.rawValue);
    co_await repository->persistMessage(user, std::move(message), isPending, cancel);
}

QCoro::Task<void> MarkThreadMessageSynchronized::execute(QString userID, QString threadID, QString messageID,
                                                         platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    const QString message = Checks::messageID(messageID);
    co_await repository->markMessageSynchronized(user, thread, message, cancel);
}

QCoro::Task<void> UpdateConversationThreadMessageState::execute(QString userID, ThreadMessageStateUpdate update,
                                                                platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    Checks::threadID(update.threadID.rawValue);
    Checks::messageID(update.messageID);
    co_await repository->updateMessageState(user, std::move(update), cancel);
}

QCoro::Task<ThreadConversationSnapshot> UploadConversationThreadImages::execute(
    QString userID, UploadConversationThreadMessageInput input, int pageSize, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    UploadConversationThreadMessageInput checked = Checks::uploadInput(input, true);
    co_return co_await repository->uploadImages(user, std::move(checked), pageSize, cancel);
}

QCoro::Task<ThreadConversationSnapshot> UploadConversationThreadFiles::execute(
    QString userID, UploadConversationThreadMessageInput input, int pageSize, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    UploadConversationThreadMessageInput checked = Checks::uploadInput(input, false);
    co_return co_await repository->uploadFiles(user, std::move(checked), pageSize, cancel);
}

QCoro::Task<QList<ConversationThreadTask>> LoadConversationThreadTasks::execute(QString userID, QString threadID,
                                                                                platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    co_return co_await repository->loadTasks(user, thread, cancel);
}

QCoro::Task<ConversationThreadMessageUserState> FavoriteConversationThreadMessage::execute(
    QString userID, QString threadID, QString messageID, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    const QString message = Checks::messageID(messageID);
    co_return co_await repository->favoriteMessage(user, thread, message, cancel);
}

QCoro::Task<ConversationThreadMessageUserState> UnfavoriteConversationThreadMessage::execute(
    QString userID, QString threadID, QString messageID, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    const QString message = Checks::messageID(messageID);
    co_return co_await repository->unfavoriteMessage(user, thread, message, cancel);
}

QCoro::Task<ThreadFavoriteMessagesPage> LoadConversationThreadFavoriteMessages::execute(
    QString userID, std::optional<QString> threadID, int pageSize, std::optional<QString> cursor,
    platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    std::optional<QString> thread;
    if (threadID)
        thread = Checks::threadID(*threadID);
    const int size = Checks::pageSize(pageSize);
    std::optional<ThreadFavoriteCursor> checkedCursor;
    if (cursor && !cursor->trimmed().isEmpty())
        checkedCursor = ThreadFavoriteCursor(cursor->trimmed());
    co_return co_await repository->loadFavoriteMessages(user, thread, size, checkedCursor, cancel);
}

QCoro::Task<ConversationThreadShareLink> CreateConversationThreadShareLink::execute(
    QString userID, QString threadID, std::optional<qint64> expiresInSeconds, platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    if (expiresInSeconds && *expiresInSeconds <= 0)
        throw ThreadSupplementalDomainError::invalidShareExpiration();
    co_return co_await repository->createShareLink(user, thread, expiresInSeconds, cancel);
}

QCoro::Task<void> DeleteConversationThreadShareLink::execute(QString userID, QString threadID,
                                                             platform::CancellationToken cancel) const
{
    auto repository = m_repository;
    const QString user = Checks::userID(userID);
    const QString thread = Checks::threadID(threadID);
    co_await repository->deleteShareLink(user, thread, cancel);
}

ThreadModuleUseCases ThreadModuleUseCases::make(const std::shared_ptr<ThreadRepositoryProtocol>& repository)
{
    ThreadModuleUseCases useCases;
    useCases.catalog = {std::make_shared<LoadLocalThreadCatalog>(repository),
                        std::make_shared<RefreshThreadCatalogPage>(repository)};
    useCases.conversation = {std::make_shared<LoadThreadConversation>(repository),
                             std::make_shared<LoadOlderThreadMessages>(repository)};
    useCases.management = {std::make_shared<CreateConversationThread>(repository),
                           std::make_shared<RenameConversationThread>(repository),
                           std::make_shared<DeleteConversationThread>(repository),
                           std::make_shared<AssignConversationThreadToProject>(repository),
                           std::make_shared<RemoveConversationThreadFromProject>(repository),
                           std::make_shared<UpdateConversationThreadLocalMetadata>(repository)};
    useCases.messages = {std::make_shared<PersistConversationThreadMessage>(repository),
                         std::make_shared<MarkThreadMessageSynchronized>(repository),
                         std::make_shared<UpdateConversationThreadMessageState>(repository)};
    useCases.uploads = {std::make_shared<UploadConversationThreadImages>(repository),
                        std::make_shared<UploadConversationThreadFiles>(repository)};
    useCases.tasks = {std::make_shared<LoadConversationThreadTasks>(repository)};
    useCases.favorites = {std::make_shared<FavoriteConversationThreadMessage>(repository),
                          std::make_shared<UnfavoriteConversationThreadMessage>(repository),
                          std::make_shared<LoadConversationThreadFavoriteMessages>(repository)};
    useCases.sharing = {std::make_shared<CreateConversationThreadShareLink>(repository),
                        std::make_shared<DeleteConversationThreadShareLink>(repository)};
    return useCases;
}

} // namespace velmor
