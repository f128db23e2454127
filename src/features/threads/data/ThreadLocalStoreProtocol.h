#pragma once

#include "features/threads/domain/ConversationThreadDetails.h"
#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ConversationThreadSummary.h"
#include "features/threads/domain/ThreadMessageCursor.h"
#include "features/threads/domain/ThreadMessagePage.h"
#include "features/threads/domain/ThreadMessageStateUpdate.h"
#include "platform/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

#include <optional>

namespace velmor {

// The per-user cache of threads and their messages, as the thread repository holds it. Every
// operation is scoped by the user ID it is given: a thread row belongs to the user it was written
// for, a message row to the user of its thread. A thread ID is the raw text of its
// `ConversationThreadID`.
//
// Each operation checks `cancel` before it touches the store and then fails with CancelledError;
// a failed operation writes nothing. Coroutine arguments are taken by value.
class ThreadLocalStoreProtocol {
public:
    virtual ~ThreadLocalStoreProtocol() = default;

    // The user's visible threads, newest change first, then by thread ID.
    virtual QCoro::Task<QList<ConversationThreadSummary>> fetchThreadSummaries(
        QString userID, platform::CancellationToken cancel = {}) = 0;

    // Inserts or overwrites each thread under `userID` (never under a summary's own owner).
    virtual QCoro::Task<void> upsertThreadSummaries(QList<ConversationThreadSummary> summaries, QString userID,
                                                    platform::CancellationToken cancel = {}) = 0;

    // Also finds hidden threads.
    virtual QCoro::Task<std::optional<ConversationThreadDetails>> fetchThreadDetails(
        QString userID, QString threadID, platform::CancellationToken cancel = {}) = 0;

    // Reads the thread, lets `change` edit it and writes it back, all in one write: no other
    // write falls between the read and the write, so nothing another writer stored meanwhile is
    // overwritten with older values. `change` runs on the store's write thread and returns false
    // to write nothing. The result is the thread as stored afterwards, nothing for a thread not
    // cached for the user.
    virtual QCoro::Task<std::optional<ConversationThreadDetails>> modifyThreadDetails(
        QString userID, QString threadID, std::function<bool(ConversationThreadDetails&)> change,
        platform::CancellationToken cancel = {}) = 0;

    // Replaces the thread's cached conversation: the details are written, the given messages
    // are inserted or overwritten, and every other message of the thread goes, except those
    // whose IDs are in `preservedMessageIDs` (messages written locally that the service does
    // not list yet).
    virtual QCoro::Task<void> saveConversation(ConversationThreadDetails details,
                                               QList<ConversationThreadMessage> messages,
                                               QSet<QString> preservedMessageIDs, QString userID,
                                               platform::CancellationToken cancel = {}) = 0;

    // The page of messages before `before` (the newest page without it), oldest first. `limit`
    // is held to 1…100.
    virtual QCoro::Task<ThreadMessagePage> fetchMessagePage(QString userID, QString threadID,
                                                            std::optional<ThreadMessageCursor> before, int limit,
                                                            platform::CancellationToken cancel = {}) = 0;

    // Inserts or overwrites one message. Fails with localSnapshotUnavailable when its thread
    // is not cached for the user.
    virtual QCoro::Task<void> saveMessage(QString userID, ConversationThreadMessage message,
                                          platform::CancellationToken cancel = {}) = 0;

    // Fails with localSnapshotUnavailable when the message is not cached for the user.
    virtual QCoro::Task<void> applyMessageStateUpdate(QString userID, ThreadMessageStateUpdate update,
                                                      platform::CancellationToken cancel = {}) = 0;

    // Takes the thread off the catalogue; its messages stay. Nothing happens for an unknown thread.
    virtual QCoro::Task<void> hideThread(QString userID, QString threadID, platform::CancellationToken cancel = {}) = 0;
};

} // namespace velmor
