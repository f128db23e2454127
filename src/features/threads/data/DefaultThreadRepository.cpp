#include "features/threads/data/DefaultThreadRepository.h"

#include "features/threads/data/ThreadAPI.h"
#include "features/threads/data/ThreadMapping.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/ThreadModuleUseCases.h"
#include "features/threads/domain/ThreadSupplementalDomainError.h"

namespace velmor {

namespace {

void throwIfCancelled(const platform::CancellationToken& cancel)
{
    if (cancel.isCancelled())
        throw CancelledError();
}

// Refuses an answer that is about another record than the one asked for.
void checkIdentity(const QString& field, const QString& expected, const QString& actual)
{
    if (actual != expected)
        throw ThreadSupplementalDomainError::responseIdentityMismatch(field, expected, actual);
}

// The catalogue entry of one record. (Built outside the co_await: GCC 12 cannot keep a braced
// list alive across a suspension.)
QList<ConversationThreadSummary> oneSummary(const ConversationThreadDetails& details)
{
    return QList<ConversationThreadSummary>{ConversationThreadSummary::fromDetails(details)};
}

bool isUncachedRecord(const ThreadModuleDomainError& error)
{
    return error.kind() == ThreadModuleDomainError::Kind::localSnapshotUnavailable;
}

ThreadMessageStateUpdate stateUpdate(const ConversationThreadID& threadID, const QString& messageID, bool isRead,
                                     bool isFavorite, const std::optional<QDateTime>& readAt,
                                     const std::optional<QDateTime>& favoriteAt)
{
    return ThreadMessageStateUpdate{threadID, messageID, isRead, isFavorite, readAt, favoriteAt};
}

} // namespace

std::shared_ptr<DefaultThreadRepository> DefaultThreadRepository::make(
    std::shared_ptr<ThreadModuleAPIProtocol> api, std::shared_ptr<ThreadLocalStoreProtocol> localStore,
    std::shared_ptr<ThreadSyncMetadataStore> metadataStore)
{
    return std::shared_ptr<DefaultThreadRepository>(
        new DefaultThreadRepository(std::move(api), std::move(localStore), std::move(metadataStore)));
}

DefaultThreadRepository::DefaultThreadRepository(std::shared_ptr<ThreadModuleAPIProtocol> api,
                                                 std::shared_ptr<ThreadLocalStoreProtocol> localStore,
                                                 std::shared_ptr<ThreadSyncMetadataStore> metadataStore)
    : m_api(std::move(api))
    , m_localStore(std::move(localStore))
    , m_metadataStore(std::move(metadataStore))
{
}

void DefaultThreadRepository::checkResponseAccount(const std::optional<QString>& responseUserID,
                                                   const QString& userID)
{
    if (!responseUserID)
        return;
    const QString actual = responseUserID->trimmed();
    if (!actual.isEmpty() && actual != userID)
        throw ThreadSupplementalDomainError::responseAccountMismatch(userID, actual);
}

// Catalogue.

QCoro::Task<QList<ConversationThreadSummary>> DefaultThreadRepository::loadLocalCatalog(
    QString userID, platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_return co_await m_localStore->fetchThreadSummaries(userID, cancel);
}

QCoro::Task<ThreadCatalogPage> DefaultThreadRepository::refreshCatalogPage(QString userID, int pageSize,
                                                                           std::optional<ThreadCatalogCursor> cursor,
                                                                           platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    std::optional<QString> cursorText;
    if (cursor)
        cursorText = cursor->rawValue;
    const ConversationThreadCursorResponseDTO response =
        co_await m_api->fetchThreadCursorPage(pageSize, cursorText, std::nullopt, std::nullopt);

    // Every entry maps before anything is written.
    ThreadCatalogPage page;
    page.threads.reserve(response.threads.size());
    for (const ConversationThreadSummaryResponseDTO& entry : response.threads)
        page.threads.append(mapThreadSummary(entry, userID));
    if (response.nextCursor)
        page.nextCursor = ThreadCatalogCursor(*response.nextCursor);
    page.hasMore = response.hasMore;

    // Once the service has answered, the page is kept even if the caller has given up.
    co_await m_localStore->upsertThreadSummaries(page.threads, userID);
    for (const ConversationThreadSummary& summary : page.threads)
        co_await m_metadataStore->recordRemoteUpdatedAt(userID, summary.id.rawValue, summary.updatedAt);
    co_return page;
}

// Conversation.

QCoro::Task<void> DefaultThreadRepository::refreshConversation(QString userID, QString threadID,
                                                               platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    const ConversationThreadResponseDTO response = co_await m_api->fetchThread(threadID);
    checkResponseAccount(response.userID, userID);
    const ConversationThreadDetails details = mapThreadDetails(response, userID);
    // Another thread's record would be cached under its own ID while the one asked for is
    // marked complete: refuse it before anything is written.
    checkIdentity(QStringLiteral("thread_id"), threadID, details.id.rawValue);
    const QList<ConversationThreadMessage> messages =
        mapThreadMessages(response.messages.value_or(QList<MessageResponse>{}), details.id);

    const ThreadSyncMetadata metadata = co_await m_metadataStore->metadata(userID, threadID);
    throwIfCancelled(cancel);
    co_await m_localStore->saveConversation(details, messages, metadata.pendingMessageIDs, userID);
    co_await m_metadataStore->markSnapshotComplete(userID, threadID, details.updatedAt);
}

QCoro::Task<ThreadConversationSnapshot> DefaultThreadRepository::loadConversation(QString userID, QString threadID,
                                                                                  std::optional<bool> refresh,
                                                                                  int pageSize,
                                                                                  platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    const ThreadSyncMetadata metadata = co_await m_metadataStore->metadata(userID, threadID);
    if (LoadThreadConversation::refreshesFirst(refresh, metadata))
        co_await refreshConversation(userID, threadID, cancel);

    std::optional<ConversationThreadDetails> details = co_await m_localStore->fetchThreadDetails(userID, threadID, cancel);
    if (!details) {
        if (!refresh)
            throw ThreadModuleDomainError::localSnapshotUnavailable();
        co_await refreshConversation(userID, threadID, cancel);
        details = co_await m_localStore->fetchThreadDetails(userID, threadID, cancel);
        if (!details)
            throw ThreadModuleDomainError::localSnapshotUnavailable();
    }

    ThreadMessagePage page = co_await m_localStore->fetchMessagePage(userID, threadID, std::nullopt, pageSize, cancel);
    ThreadConversationSnapshot snapshot{std::move(*details), std::move(page)};
    co_return snapshot;
}

QCoro::Task<ThreadMessagePage> DefaultThreadRepository::loadOlderMessages(QString userID, QString threadID,
                                                                          std::optional<ThreadMessageCursor> cursor,
                                                                          int pageSize,
                                                                          platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_return co_await m_localStore->fetchMessagePage(userID, threadID, cursor, pageSize, cancel);
}

// Management.

QCoro::Task<ConversationThreadDetails> DefaultThreadRepository::storeThreadRecord(ConversationThreadResponseDTO response,
                                                                                  QString userID,
                                                                                  QString expectedThreadID,
                                                                                  platform::CancellationToken cancel)
{
    checkResponseAccount(response.userID, userID);
    ConversationThreadDetails details = mapThreadDetails(response, userID);
    checkIdentity(QStringLiteral("thread_id"), expectedThreadID, details.id.rawValue);
    throwIfCancelled(cancel);
    co_await m_localStore->upsertThreadSummaries(oneSummary(details), userID);
    co_await m_metadataStore->recordRemoteUpdatedAt(userID, details.id.rawValue, details.updatedAt);
    co_return details;
}

QCoro::Task<ConversationThreadDetails> DefaultThreadRepository::createThread(QString userID,
                                                                             CreateConversationThreadInput input,
                                                                             platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    CreateConversationThreadRequestDTO request;
    request.llmProvider = input.llmProvider;
    request.model = input.modelID;
    request.name = input.name;
    request.projectID = input.projectID;
    request.realtimeActive = input.isRealtimeActive;
    const ConversationThreadResponseDTO response = co_await m_api->createThread(request);

    checkResponseAccount(response.userID, userID);
    ConversationThreadDetails details = mapThreadDetails(response, userID);
    const QList<ConversationThreadMessage> messages =
        mapThreadMessages(response.messages.value_or(QList<MessageResponse>{}), details.id);
    // A new thread starts with a complete cached conversation.
    co_await m_localStore->saveConversation(details, messages, QSet<QString>(), userID);
    co_await m_metadataStore->markSnapshotComplete(userID, details.id.rawValue, details.updatedAt);
    co_return details;
}

QCoro::Task<ConversationThreadDetails> DefaultThreadRepository::renameThread(QString userID, QString threadID,
                                                                             QString name,
                                                                             platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    ConversationThreadResponseDTO response = co_await m_api->renameThread(threadID, name);
    // The rename is kept even when the caller has given up meanwhile.
    co_return co_await storeThreadRecord(std::move(response), userID, threadID, {});
}

QCoro::Task<void> DefaultThreadRepository::deleteThread(QString userID, QString threadID,
                                                        platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_await m_api->deleteThread(threadID);
    throwIfCancelled(cancel);
    co_await m_localStore->hideThread(userID, threadID);
    co_await m_metadataStore->removeMetadata(userID, threadID);
}

QCoro::Task<ConversationThreadDetails> DefaultThreadRepository::assignThreadToProject(QString userID, QString threadID,
                                                                                      QString projectID,
                                                                                      platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    ConversationThreadResponseDTO response = co_await m_api->assignThreadToProject(threadID, projectID);
    co_return co_await storeThreadRecord(std::move(response), userID, threadID, cancel);
}

QCoro::Task<ConversationThreadDetails> DefaultThreadRepository::removeThreadFromProject(
    QString userID, QString threadID, platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    ConversationThreadResponseDTO response = co_await m_api->removeThreadFromProject(threadID);
    co_return co_await storeThreadRecord(std::move(response), userID, threadID, cancel);
}

QCoro::Task<ConversationThreadDetails> DefaultThreadRepository::updateLocalMetadata(
    QString userID, ConversationThreadLocalMetadataUpdate update, platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    const QString threadID = update.threadID.rawValue;
    // A local change is no news from the service: the bookkeeping stays as it is.
    std::function<bool(ConversationThreadDetails&)> change = [update = std::move(update)](ConversationThreadDetails& details) {
        update.applyTo(details);
        return true;
    };
    QCoro::Task<std::optional<ConversationThreadDetails>> write =
        m_localStore->modifyThreadDetails(userID, threadID, std::move(change), cancel);
    std::optional<ConversationThreadDetails> changed = co_await std::move(write);
    if (!changed)
        throw ThreadModuleDomainError::localSnapshotUnavailable();
    co_return *changed;
}

// Messages.

QCoro::Task<void> DefaultThreadRepository::advanceThreadActivity(QString userID, ConversationThreadMessage message)
{
    const QDateTime at = message.createdAt;
    std::function<bool(ConversationThreadDetails&)> change = [at](ConversationThreadDetails& details) {
        if (details.updatedAt && *details.updatedAt >= at)
            return false;
        details.updatedAt = at;
        return true;
    };
    QCoro::Task<std::optional<ConversationThreadDetails>> write =
        m_localStore->modifyThreadDetails(userID, message.threadID.rawValue, std::move(change));
    co_await std::move(write);
}

QCoro::Task<void> DefaultThreadRepository::persistMessage(QString userID, ConversationThreadMessage message,
                                                          bool isPending, platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    throwIfCancelled(cancel);
    co_await m_localStore->saveMessage(userID, message);
    co_await advanceThreadActivity(userID, message);
    co_await m_metadataStore->setMessagePending(userID, message.threadID.rawValue, message.id, isPending);
}

QCoro::Task<void> DefaultThreadRepository::markMessageSynchronized(QString userID, QString threadID,
                                                                   QString messageID,
                                                                   platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    throwIfCancelled(cancel);
    co_await m_metadataStore->clearPendingMessage(userID, threadID, messageID);
}

QCoro::Task<void> DefaultThreadRepository::updateMessageState(QString userID, ThreadMessageStateUpdate update,
                                                              platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_await m_localStore->applyMessageStateUpdate(userID, update, cancel);
}

// Uploads.

QCoro::Task<ThreadConversationSnapshot> DefaultThreadRepository::upload(ThreadMessageUploadKind kind, QString userID,
                                                                        UploadConversationThreadMessageInput input,
                                                                        int pageSize,
                                                                        platform::CancellationToken cancel)
{
    MultipartFormData form = ThreadAPI::makeMessageUploadForm(ConversationThreadUploadRequestDTO::fromInput(input));
    const ConversationThreadResponseDTO response = co_await m_api->postMessageUpload(kind, std::move(form));
    throwIfCancelled(cancel);

    checkResponseAccount(response.userID, userID);
    const ConversationThreadDetails details = mapThreadDetails(response, userID);
    // Without a thread the upload opened one, and whichever the service made is accepted.
    if (input.threadID)
        checkIdentity(QStringLiteral("thread_id"), input.threadID->rawValue, details.id.rawValue);
    if (!response.messages)
        throw ThreadSupplementalDomainError::incompleteUploadSnapshot();
    const QList<ConversationThreadMessage> messages = mapThreadMessages(*response.messages, details.id);

    const ThreadSyncMetadata metadata = co_await m_metadataStore->metadata(userID, details.id.rawValue);
    throwIfCancelled(cancel);
    co_await m_localStore->saveConversation(details, messages, metadata.pendingMessageIDs, userID);
    co_await m_metadataStore->markSnapshotComplete(userID, details.id.rawValue, details.updatedAt);
    ThreadMessagePage page = co_await m_localStore->fetchMessagePage(userID, details.id.rawValue, std::nullopt, pageSize);
    ThreadConversationSnapshot snapshot{details, std::move(page)};
    co_return snapshot;
}

QCoro::Task<ThreadConversationSnapshot> DefaultThreadRepository::uploadImages(QString userID,
                                                                              UploadConversationThreadMessageInput input,
                                                                              int pageSize,
                                                                              platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_return co_await upload(ThreadMessageUploadKind::images, userID, std::move(input), pageSize, cancel);
}

QCoro::Task<ThreadConversationSnapshot> DefaultThreadRepository::uploadFiles(QString userID,
                                                                             UploadConversationThreadMessageInput input,
                                                                             int pageSize,
                                                                             platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_return co_await upload(ThreadMessageUploadKind::files, userID, std::move(input), pageSize, cancel);
}

// Tasks.

QCoro::Task<QList<ConversationThreadTask>> DefaultThreadRepository::loadTasks(QString userID, QString threadID,
                                                                              platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    const ConversationThreadTasksResponseDTO response = co_await m_api->fetchThreadTasks(threadID);
    throwIfCancelled(cancel);
    co_return mapThreadTasks(response, ConversationThreadID(threadID));
}

// Favourites.

QCoro::Task<void> DefaultThreadRepository::applyStateToCachedMessage(QString userID, ThreadMessageStateUpdate update)
{
    // The service's state is the truth: a message that is not cached simply has nothing to
    // update, which is no failure of the change the service has already made.
    try {
        co_await m_localStore->applyMessageStateUpdate(userID, update);
    } catch (const ThreadModuleDomainError& error) {
        if (!isUncachedRecord(error))
            throw;
    }
}

QCoro::Task<ConversationThreadMessageUserState> DefaultThreadRepository::changeFavorite(
    bool favorite, QString userID, QString threadID, QString messageID, platform::CancellationToken cancel)
{
    ConversationThreadMessageUserStateResponseDTO response;
    if (favorite)
        response = co_await m_api->favoriteMessage(threadID, messageID);
    else
        response = co_await m_api->unfavoriteMessage(threadID, messageID);
    throwIfCancelled(cancel);

    ConversationThreadMessageUserState state = mapMessageUserState(response);
    if (state.userID != userID)
        throw ThreadSupplementalDomainError::responseAccountMismatch(userID, state.userID);
    checkIdentity(QStringLiteral("thread_id"), threadID, state.threadID.rawValue);
    checkIdentity(QStringLiteral("message_id"), messageID, state.messageID);

    co_await applyStateToCachedMessage(userID, stateUpdate(state.threadID, state.messageID, state.isRead,
                                                           state.isFavorite, state.readAt, state.favoriteAt));
    co_return state;
}

QCoro::Task<ConversationThreadMessageUserState> DefaultThreadRepository::favoriteMessage(
    QString userID, QString threadID, QString messageID, platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_return co_await changeFavorite(true, userID, threadID, messageID, cancel);
}

QCoro::Task<ConversationThreadMessageUserState> DefaultThreadRepository::unfavoriteMessage(
    QString userID, QString threadID, QString messageID, platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_return co_await changeFavorite(false, userID, threadID, messageID, cancel);
}

QCoro::Task<ThreadFavoriteMessagesPage> DefaultThreadRepository::loadFavoriteMessages(
    QString userID, std::optional<QString> threadID, int pageSize, std::optional<ThreadFavoriteCursor> cursor,
    platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    std::optional<QString> cursorText;
    if (cursor)
        cursorText = cursor->rawValue;
    const ConversationThreadFavoriteMessagesResponseDTO response =
        co_await m_api->fetchFavoriteMessages(threadID, pageSize, cursorText);
    throwIfCancelled(cancel);

    std::optional<ConversationThreadID> filter;
    if (threadID)
        filter = ConversationThreadID(*threadID);
    MappedFavoriteMessagesPage mapped = mapFavoriteMessagesPage(response, filter);

    // A page across threads may well hold messages of threads that were never opened here.
    for (const ConversationThreadMessage& message : mapped.messages) {
        throwIfCancelled(cancel);
        co_await applyStateToCachedMessage(userID, stateUpdate(message.threadID, message.id, message.isRead,
                                                               message.isFavorite, message.readAt, message.favoriteAt));
    }

    ThreadFavoriteMessagesPage page;
    page.messages = std::move(mapped.messages);
    page.limit = mapped.limit;
    if (mapped.nextCursor)
        page.nextCursor = ThreadFavoriteCursor(*mapped.nextCursor);
    page.hasMore = mapped.hasMore;
    co_return page;
}

// Sharing.

QCoro::Task<ConversationThreadShareLink> DefaultThreadRepository::createShareLink(QString userID, QString threadID,
                                                                                  std::optional<qint64> expiresInSeconds,
                                                                                  platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    const ConversationThreadShareLinkResponseDTO response = co_await m_api->createShareLink(threadID, expiresInSeconds);
    throwIfCancelled(cancel);
    co_return mapShareLink(response);
}

QCoro::Task<void> DefaultThreadRepository::deleteShareLink(QString userID, QString threadID,
                                                           platform::CancellationToken cancel)
{
    auto self = shared_from_this();
    co_await m_api->deleteShareLink(threadID);
}

} // namespace velmor
