#pragma once

#include "features/threads/data/ThreadLocalStoreProtocol.h"

#include <QPointer>
#include <QSqlDatabase>

namespace velmor {

class PersistenceController;

// The thread and message cache in the local store ("ThreadEntity" and "MessageEntity" rows).
//
// Writes run as jobs on the "Velmor.AccountRuntime.WriteContext", each one transaction: a job that
// fails rolls back whole, so nothing of a failed operation is written. Thread upserts, conversation
// replacements, state updates and hiding report only the rows whose values really changed, so
// rewriting what the cache already holds (a catalogue refresh with no news, a conversation the
// service returns unchanged) commits no change and wakes no listener; a single saved message is
// always reported.
//
// Reads run on the store's view connection, so call every operation from the controller's
// thread (the GUI thread); a committed write is visible to the next read. Message pages and
// single-row look-ups read through indexes only: their cost follows the page, not the table.
//
// The store keeps nothing between operations besides the controller; an operation that goes on
// after the controller is gone fails with CancelledError.
class ThreadLocalStore final : public ThreadLocalStoreProtocol {
public:
    explicit ThreadLocalStore(PersistenceController& container);

    // The most messages one page holds.
    static constexpr int maximumPageSize = 100;

    QCoro::Task<QList<ConversationThreadSummary>> fetchThreadSummaries(
        QString userID, platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> upsertThreadSummaries(QList<ConversationThreadSummary> summaries, QString userID,
                                            platform::CancellationToken cancel = {}) override;
    QCoro::Task<std::optional<ConversationThreadDetails>> fetchThreadDetails(
        QString userID, QString threadID, platform::CancellationToken cancel = {}) override;
    QCoro::Task<std::optional<ConversationThreadDetails>> modifyThreadDetails(
        QString userID, QString threadID, std::function<bool(ConversationThreadDetails&)> change,
        platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> saveConversation(ConversationThreadDetails details, QList<ConversationThreadMessage> messages,
                                       QSet<QString> preservedMessageIDs, QString userID,
                                       platform::CancellationToken cancel = {}) override;
    QCoro::Task<ThreadMessagePage> fetchMessagePage(QString userID, QString threadID,
                                                    std::optional<ThreadMessageCursor> before, int limit,
                                                    platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> saveMessage(QString userID, ConversationThreadMessage message,
                                  platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> applyMessageStateUpdate(QString userID, ThreadMessageStateUpdate update,
                                              platform::CancellationToken cancel = {}) override;
    QCoro::Task<void> hideThread(QString userID, QString threadID, platform::CancellationToken cancel = {}) override;

private:
    // The controller; throws CancelledError once it is gone.
    PersistenceController& container() const;
    // The view connection; throws StoreError off the controller's thread.
    QSqlDatabase readConnection() const;

    QPointer<PersistenceController> m_container;
};

} // namespace velmor
