#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace velmor::devservice {

// One message of a thread. Content parts and reasoning are kept in their wire form, so that a part
// kind added later (images, files, cards) needs no new field here.
struct ConversationMessage {
    QString id; // 24 lower-case hex digits
    QString threadId;
    QString sender; // "user", "assistant" or "system"
    QJsonArray content; // content parts, each {"type", "text", …}
    std::optional<QJsonObject> reasoning; // {"effort", "summary": {"text", "type"}}
    QString model; // empty for the user's messages
    QString providerName;
    QString verbosity;
    QString type = QStringLiteral("text");
    QDateTime createdAt; // UTC

    // The message as the service hands it over: "message_id", "thread_id", "sender", "content", …
    // Empty optional members are left out.
    QJsonObject toJson() const;
};

// One run of the assistant in a thread (one reply); its ID is what a stop request names.
struct ConversationTask {
    QString id;
    QString status; // "running", "completed" or "cancelled"
    QDateTime createdAt;
    QDateTime startedAt;
    QDateTime completedAt; // invalid while running
};

struct ConversationThread {
    QString id; // 24 lower-case hex digits
    QString ownerId;
    QString name;
    // False until the user or the service has given the thread a name of its own; the first reply in
    // such a thread names it and says so on the socket.
    bool named = false;
    QString type = QStringLiteral("message"); // "message", "project", "event" or "unknown"
    std::optional<QString> projectId;
    QString status; // empty, "intask" while a reply runs, "completed" after it
    QDateTime createdAt;
    QDateTime updatedAt;
    std::vector<ConversationMessage> messages; // oldest first
    std::vector<ConversationTask> tasks; // oldest first
};

// The conversations of every user, in memory. Threads are reached only through their owner: a
// thread of another user looks exactly like one that does not exist.
class ConversationStore {
public:
    static const QString defaultThreadName; // "New Thread"

    ConversationThread& createThread(const QString& ownerId, const QString& name = defaultThreadName);
    ConversationThread* thread(const QString& threadId, const QString& ownerId);
    // The owner's threads, the most recently updated first.
    std::vector<const ConversationThread*> threadsOf(const QString& ownerId) const;

    // Adds a message at the end of the thread and returns its ID. The message keeps its own ID when
    // that is a well-formed ID not used yet (clients make their own), and gets a new one otherwise.
    QString append(ConversationThread& thread, ConversationMessage message);
    // Records a task of the thread; it gets a new ID unless it brings an unused one.
    ConversationTask& addTask(ConversationThread& thread, ConversationTask task);

    // An ID that nothing uses yet, shaped like the clients' own: the current second then random bytes,
    // as 24 hex digits. It is taken only once something is stored under it, so a reply can announce the
    // ID of a message that is stored when the reply ends.
    QString newId() const;
    static bool isWellFormedId(const QString& id);

private:
    std::vector<std::unique_ptr<ConversationThread>> m_threads;
    QSet<QString> m_usedIds; // threads, messages and tasks share one space of IDs
};

// "2024-05-01T12:34:56.789Z": the service's way of writing a point in time.
QString serviceTimestamp(const QDateTime& time);

} // namespace velmor::devservice
