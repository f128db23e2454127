#pragma once

// The companion of every chat that holds what the chat needs to work through the thread module
// but does not publish: the signed-in user's dependencies, the handles of running loads, the
// background tasks that keep the local cache in step with the chat, and the messages still
// waiting to be marked synchronised. A process-wide store keyed by the chat object hands it out,
// so the chat's own storage stays free of the thread module and the state dies with its chat.
//
// Everything here runs on the GUI thread and takes no locks.

#include "features/chat/runtime/ChatTaskHandle.h"
#include "features/chat/runtime/ChatThreadModuleDependencies.h"
#include "features/threads/domain/ConversationThreadLocalMetadataUpdate.h"
#include "features/threads/domain/Thread.h"
#include "features/threads/domain/ThreadMessageCursor.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmor {

class ChatViewModel;
class ChatSubmissionState;

// How the runtime reads its chat and hears of its changes. The chat view model supplies the real
// one; tests may stand in any QObject.
struct ChatThreadRuntimeOwnerAccess {
    // The thread the chat shows.
    std::function<std::optional<Thread>(QObject* owner)> shownThread;
    // The chat's cached thread of that ID.
    std::function<std::optional<Thread>(QObject* owner, const QString& threadID)> cachedThread;
    // Calls `onChange` (in `owner`'s thread) after each change of the shown thread.
    std::function<QMetaObject::Connection(QObject* owner, std::function<void()> onChange)> observeThread;
};

class ChatThreadModuleRuntimeState : public std::enable_shared_from_this<ChatThreadModuleRuntimeState> {
public:
    ChatThreadModuleRuntimeState(QObject* owner, ChatThreadRuntimeOwnerAccess access);
    ~ChatThreadModuleRuntimeState();
    ChatThreadModuleRuntimeState(const ChatThreadModuleRuntimeState&) = delete;
    ChatThreadModuleRuntimeState& operator=(const ChatThreadModuleRuntimeState&) = delete;

    // The chat; null once it is gone. Never kept alive by the state.
    QObject* owner() const { return m_owner.data(); }
    const std::optional<ChatThreadModuleDependencies>& dependencies() const { return m_dependencies; }

    // Installs or removes the user's thread module. Another user (or none) cancels every task and
    // forgets the cursor, the pending messages and the projected metadata; the same user keeps
    // them (the use-case bundle may still have been rebuilt, so it is always replaced). With
    // dependencies the observations run, without them they stop.
    void updateDependencies(std::optional<ChatThreadModuleDependencies> dependencies);
    // Cancels the loads and the background tasks and forgets their handles and the current
    // conversation request.
    void cancelTasks();

    // Where the next page of older messages starts.
    std::optional<ThreadMessageCursor> messageCursor;
    // The running load of the open thread's conversation, and of its older messages.
    std::optional<ChatTaskHandle> conversationTask;
    std::optional<ChatTaskHandle> historyTask;
    // Running context-token usage loads, by a key their loader chooses.
    QHash<QString, ChatTaskHandle> contextTokenTasks;
    // The latest conversation request; a load applies its result only while this is still its own.
    std::optional<QUuid> conversationRequestID;

    // Background work.

    // "sync::<thread>::<message>" and "metadata::<thread>" → the running task.
    const QHash<QString, ChatTaskHandle>& runtimeTasks() const { return m_runtimeTasks; }
    // Message ID → thread ID of messages stored locally and not yet marked synchronised.
    const QHash<QString, QString>& pendingMessageThreadIDs() const { return m_pendingMessageThreadIDs; }
    const std::optional<size_t>& projectedMetadataFingerprint() const { return m_projectedMetadataFingerprint; }
    bool isObserving() const;

    // Records the message the user is sending (the shown thread's working message, when it is a
    // user message and a send, a reply or a task is under way) as pending.
    void collectPendingUserMessage();
    // Adds one pending entry and flushes.
    void recordPendingMessage(const QString& threadID, const QString& messageID);
    // The service has acknowledged the message (its reply stream started, its reply arrived, or a
    // refresh of the thread contains it): only from then on may it be marked synchronised. An
    // acknowledgement that arrives before the message is recorded is kept for it. Flushes.
    void confirmPendingMessage(const QString& threadID, const QString& messageID);
    bool isPendingMessageConfirmed(const QString& messageID) const;
    // Schedules the syncs of every quiet thread with acknowledged pending messages.
    void flushPendingMessageSyncs();
    // Starts the mark-synchronised tasks of one thread's acknowledged pending messages.
    void scheduleMessageSync(const QString& threadID);
    // Writes the shown thread's metadata into the cached thread record when it changed.
    void projectThreadMetadata();

    // Equal metadata (ID, name, type, project, status) gives equal values within one run.
    static size_t metadataFingerprint(const Thread& thread);
    // The cache update for a thread: only what the thread actually states.
    static ConversationThreadLocalMetadataUpdate metadataUpdate(const Thread& thread);

    static QString syncTaskKey(const QString& threadID, const QString& messageID);
    static QString metadataTaskKey(const QString& threadID);

private:
    void startObservations();
    void stopObservations();
    void cancelRuntimeTasks();
    void removeTask(const QString& key, const ChatTaskHandle& handle);
    std::shared_ptr<ChatSubmissionState> submissionState() const;
    bool sameUser(const QString& userID) const;

    static QCoro::Task<> runMarkSynchronized(std::weak_ptr<ChatThreadModuleRuntimeState> weakState,
                                             ChatThreadModuleDependencies dependencies, QString threadID,
                                             QString messageID, QString key, ChatTaskHandle handle);
    static QCoro::Task<> runMetadataWrite(std::weak_ptr<ChatThreadModuleRuntimeState> weakState,
                                          ChatThreadModuleDependencies dependencies,
                                          ConversationThreadLocalMetadataUpdate update, QString threadID,
                                          size_t fingerprint, QString key, ChatTaskHandle handle);

    QPointer<QObject> m_owner;
    ChatThreadRuntimeOwnerAccess m_access;
    std::optional<ChatThreadModuleDependencies> m_dependencies;
    std::optional<QMetaObject::Connection> m_threadObservation;
    std::optional<QMetaObject::Connection> m_submissionObservation;
    QHash<QString, ChatTaskHandle> m_runtimeTasks;
    QHash<QString, QString> m_pendingMessageThreadIDs;
    // Message ID → thread ID of messages the service has acknowledged.
    QHash<QString, QString> m_confirmedMessageThreadIDs;
    std::optional<size_t> m_projectedMetadataFingerprint;
};

// The process-wide table from a chat to its runtime state. Every lookup first drops the states
// of chats that are gone. Callers ask each time and keep the state only for the length of one
// operation; background work holds it weakly.
class ChatThreadModuleRuntimeStateStore {
public:
    // The chat's state, made on first use.
    static std::shared_ptr<ChatThreadModuleRuntimeState> runtimeState(ChatViewModel* owner);
    // The same for any owner read through `access` (the chat view model's own lookup uses this).
    static std::shared_ptr<ChatThreadModuleRuntimeState> runtimeState(QObject* owner,
                                                                       const ChatThreadRuntimeOwnerAccess& access);
    // How many states the table holds (after pruning).
    static qsizetype size();
};

} // namespace velmor
