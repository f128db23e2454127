#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"
#include "features/threads/data/ThreadShareLinkCache.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "platform/UserDefaults.h"

namespace velmor {

namespace {

// The request still owns the chat's share-link slot.
bool ownsShareLinkSlot(ChatViewModel* chat, const QUuid& requestID)
{
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(chat);
    return runtime->shareLinkRequestID == requestID;
}

} // namespace

void ChatViewModel::createShareLink(QString threadID, std::optional<qint64> lifetimeSeconds,
                                    ShareLinkCompletion completion)
{
    if (lifetimeSeconds)
        startShareLinkCreation(std::move(threadID), *lifetimeSeconds, std::move(completion));
    else
        beginShareLinkCreation(std::move(threadID), std::nullopt, std::move(completion));
}

void ChatViewModel::startShareLinkCreation(QString threadID, qint64 lifetimeSeconds, ShareLinkCompletion completion)
{
    beginShareLinkCreation(std::move(threadID), lifetimeSeconds, std::move(completion));
}

void ChatViewModel::beginShareLinkCreation(QString threadID, std::optional<qint64> lifetimeSeconds,
                                           ShareLinkCompletion completion)
{
    const QString trimmed = threadID.trimmed();
    if (trimmed.isEmpty()) {
        if (completion)
            completion(std::nullopt, std::make_exception_ptr(ThreadModuleDomainError::missingThreadID()));
        return;
    }
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies) {
        if (completion)
            completion(std::nullopt, std::make_exception_ptr(ThreadModuleDomainError::missingUserID()));
        return;
    }
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    runtime->cancelShareLinkTask();
    const QUuid requestID = QUuid::createUuid();
    const ChatTaskHandle handle;
    runtime->shareLinkRequestID = requestID;
    runtime->shareLinkTask = handle;
    setIsMutatingShareLink(true);
    QCoro::Task<> task = runShareLinkCreation(QPointer<ChatViewModel>(this), requestID, *dependencies, trimmed,
                                              lifetimeSeconds, std::move(completion), handle.token());
    Q_UNUSED(task)
}

QCoro::Task<> ChatViewModel::runShareLinkCreation(QPointer<ChatViewModel> self, QUuid requestID,
                                                  ChatThreadModuleDependencies dependencies, QString threadID,
                                                  std::optional<qint64> lifetimeSeconds,
                                                  ShareLinkCompletion completion, platform::CancellationToken cancel)
{
    std::optional<ConversationThreadShareLink> created;
    std::exception_ptr failure;
    try {
        std::shared_ptr<CreateConversationThreadShareLink> create = dependencies.useCases.sharing.create;
        if (!create)
            throw ThreadModuleDomainError::missingUserID();
        // The use case checks the IDs and the lifetime before it asks the service.
        QCoro::Task<ConversationThreadShareLink> request =
            create->execute(dependencies.userID, threadID, lifetimeSeconds, cancel);
        ConversationThreadShareLink link = co_await request;
        if (cancel.isCancelled())
            throw CancelledError();
        created = std::move(link);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || cancel.isCancelled() || !ownsShareLinkSlot(self.data(), requestID))
        co_return; // superseded or cancelled: the newer request reports
    if (!failure) {
        const std::optional<ChatThreadModuleDependencies> now =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
        if (!now || now->userID != dependencies.userID) {
            self->finishShareLinkTask(requestID);
            co_return; // another user's link never reaches this chat
        }
        std::optional<ShareLink> link;
        try {
            link = makeShareLink(*created);
        } catch (...) {
            failure = std::current_exception();
        }
        if (link) {
            if (self->m_thread && self->m_thread->threadID == threadID)
                self->setShareLink(link);
            ThreadShareLinkCache(self->userDefaults()).storeCachedShareLink(link, threadID, dependencies.userID);
            self->finishShareLinkTask(requestID);
            if (completion)
                completion(link, nullptr);
            co_return;
        }
    }
    //: 无法创建分享链接，请重试
    self->setErrorMessage(tr("Unable to create the share link. Please try again."));
    self->finishShareLinkTask(requestID);
    if (completion)
        completion(std::nullopt, failure);
}

void ChatViewModel::deleteShareLink(QString threadID, ShareLinkDeletionCompletion completion)
{
    const QString trimmed = threadID.trimmed();
    if (trimmed.isEmpty()) {
        if (completion)
            completion(std::make_exception_ptr(ThreadModuleDomainError::missingThreadID()));
        return;
    }
    const std::optional<ChatThreadModuleDependencies> dependencies =
        ChatThreadModuleRuntimeStateStore::runtimeState(this)->dependencies();
    if (!dependencies) {
        if (completion)
            completion(std::make_exception_ptr(ThreadModuleDomainError::missingUserID()));
        return;
    }
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    runtime->cancelShareLinkTask();
    const QUuid requestID = QUuid::createUuid();
    const ChatTaskHandle handle;
    runtime->shareLinkRequestID = requestID;
    runtime->shareLinkTask = handle;
    setIsMutatingShareLink(true);
    QCoro::Task<> task = runShareLinkDeletion(QPointer<ChatViewModel>(this), requestID, *dependencies, trimmed,
                                              std::move(completion), handle.token());
    Q_UNUSED(task)
}

QCoro::Task<> ChatViewModel::runShareLinkDeletion(QPointer<ChatViewModel> self, QUuid requestID,
                                                  ChatThreadModuleDependencies dependencies, QString threadID,
                                                  ShareLinkDeletionCompletion completion,
                                                  platform::CancellationToken cancel)
{
    std::exception_ptr failure;
    try {
        std::shared_ptr<DeleteConversationThreadShareLink> remove = dependencies.useCases.sharing.remove;
        if (!remove)
            throw ThreadModuleDomainError::missingUserID();
        co_await remove->execute(dependencies.userID, threadID, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || cancel.isCancelled() || !ownsShareLinkSlot(self.data(), requestID))
        co_return;
    if (!failure) {
        const std::optional<ChatThreadModuleDependencies> now =
            ChatThreadModuleRuntimeStateStore::runtimeState(self.data())->dependencies();
        if (!now || now->userID != dependencies.userID) {
            self->finishShareLinkTask(requestID);
            co_return;
        }
        if (self->m_thread && self->m_thread->threadID == threadID)
            self->setShareLink(std::nullopt);
        if (const std::optional<QString> key = ThreadShareLinkCache::shareLinkDefaultsKey(threadID, dependencies.userID))
            self->userDefaults().remove(*key);
        self->finishShareLinkTask(requestID);
        if (completion)
            completion(nullptr);
        co_return;
    }
    //: 无法删除分享链接，请重试
    self->setErrorMessage(tr("Unable to delete the share link. Please try again."));
    self->finishShareLinkTask(requestID);
    if (completion)
        completion(failure);
}

void ChatViewModel::finishShareLinkTask(const QUuid& requestID)
{
    const std::shared_ptr<ChatThreadSupplementalRuntime> runtime = ChatThreadSupplementalRuntime::runtime(this);
    if (runtime->shareLinkRequestID != requestID)
        return;
    runtime->shareLinkTask.reset();
    runtime->shareLinkRequestID.reset();
    setIsMutatingShareLink(false);
}

} // namespace velmor
