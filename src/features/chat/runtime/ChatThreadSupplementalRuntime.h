#pragma once

// The side tasks of one chat (attachment upload, thread task list, favourites page, share link,
// favourite changes and favourite completion per message), each with the request ID of its latest
// request: a result is applied only while its slot still holds its own request ID, and
// cancelling a slot clears the ID, so a late result of a cancelled task changes nothing. Kept in
// a process-wide table keyed by the chat object. GUI thread only.

#include "features/chat/runtime/ChatTaskHandle.h"
#include "features/messages/domain/Message.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmor {

class ChatThreadSupplementalRuntime {
public:
    // The table is pruned of dead chats only once it holds this many entries.
    static constexpr qsizetype pruneThreshold = 8;

    std::optional<ChatTaskHandle> uploadTask;
    std::optional<ChatTaskHandle> threadTasksTask;
    std::optional<ChatTaskHandle> favoritePageTask;
    std::optional<ChatTaskHandle> shareLinkTask;
    QHash<QString, ChatTaskHandle> favoriteMutationTasks;  // by message key
    QHash<QString, ChatTaskHandle> favoriteHydrationTasks; // by message key
    std::optional<QUuid> uploadRequestID;
    std::optional<QUuid> threadTasksRequestID;
    std::optional<QUuid> favoritePageRequestID;
    std::optional<QUuid> shareLinkRequestID;
    QHash<QString, QUuid> favoriteMutationRequestIDs;
    QHash<QString, QUuid> favoriteHydrationRequestIDs;

    // The chat's runtime (`owner` is the chat view model), made on first use.
    static std::shared_ptr<ChatThreadSupplementalRuntime> runtime(QObject* owner);
    // Cancels everything of the chat's runtime, if it has one, and forgets it.
    static void removeRuntime(QObject* owner);
    // Entries in the table, dead ones included until the next pruning.
    static qsizetype tableSize();

    // "<thread>|<message>", both trimmed.
    static QString messageKey(const QString& threadID, const QString& messageID);
    // Whether a favourite change of `message` is in flight, by its key in the chat's busy set; a
    // message without a thread or message ID (or with blank ones) is never busy.
    static bool isFavoriteBusy(const QSet<QString>& busyKeys, const Message& message);

    void cancelUploadTask();
    void cancelThreadTasksTask();
    void cancelFavoritePageTask();
    void cancelShareLinkTask();
    void cancelFavoriteMutationTask(const QString& messageKey);
    void cancelAll();
};

} // namespace velmor
