#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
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
    QDateTime createdAt; // UTC; strictly increasing within a thread

    // The owner's state of the message. Its record exists from the first change (stateCreatedAt
    // valid); the user's own messages count as read, the others as unread.
    bool isFavorite = false;
    QDateTime favoriteAt; // invalid unless a favourite
    QDateTime stateCreatedAt;
    QDateTime stateUpdatedAt;

    bool isRead() const { return sender == QLatin1String("user"); }

    // The message as the service hands it over: "message_id", "thread_id", "sender", "content", …
    // Empty optional members are left out.
    QJsonObject toJson() const;
    // The owner's state of the message: "user_id", "thread_id", "message_id", "is_read", "is_favorite", …
    QJsonObject userStateJson(const QString& userId) const;
};

// One run of the assistant in a thread (one reply); its ID is what a stop request names.
struct ConversationTask {
    QString id;
    QString status; // "running", "completed" or "cancelled"
    QDateTime createdAt;
    QDateTime startedAt;
    QDateTime completedAt; // invalid while running
    QString name; // empty: none (a plain reply); a long job is named after what it was asked to do

    QJsonObject toJson() const;
};

// The public link of a thread. Only one stands per thread; making a new one retires the old token.
struct ConversationShareLink {
    QString id;
    QString token;
    QDateTime createdAt;
    QDateTime expiresAt; // invalid: never expires

    bool expired(const QDateTime& now) const { return expiresAt.isValid() && expiresAt <= now; }
};

// A file sent with a message. Its bytes are kept so that the address in the message answers.
struct ConversationAttachment {
    QString id;
    QString ownerId;
    QString threadId;
    QString fileName; // a bare name, no folders
    QString mimeType;
    QByteArray sha256; // hex
    QByteArray data;
};

struct ConversationThread {
    QString id; // 24 lower-case hex digits
    QString ownerId;
    QString name;
    // False until the user or the service has given the thread a name of its own; the first reply in
    // such a thread names it and says so on the socket.
    bool named = false;
    QString llmProvider = QStringLiteral("velmor");
    QString model; // empty: none recorded
    QString type = QStringLiteral("message"); // "message", "project", "event" or "unknown"
    std::optional<QString> projectId;
    bool realtimeActive = false;
    QString status; // empty, "intask" while a reply runs, "completed" after it
    QDateTime createdAt;
    QDateTime updatedAt; // strictly increasing with every change
    std::vector<ConversationMessage> messages; // oldest first
    std::vector<ConversationTask> tasks; // oldest first
    std::optional<ConversationShareLink> shareLink;

    ConversationMessage* message(const QString& messageId);

    // The thread as the service hands it over; "messages" only when asked for.
    QJsonObject toJson(bool withMessages) const;
};

// The conversations of every user, in memory. Threads are reached only through their owner: a
// thread of another user looks exactly like one that does not exist.
class ConversationStore {
public:
    static const QString defaultThreadName; // "New Thread"
    // Kept bytes of all attachments together; an upload past it is refused.
    static constexpr qint64 attachmentBudgetBytes = 256 * 1024 * 1024;

    ConversationThread& createThread(const QString& ownerId, const QString& name = defaultThreadName);
    ConversationThread* thread(const QString& threadId, const QString& ownerId);
    // Removes the thread with its messages, tasks, share link and attachments. Its IDs stay taken.
    bool removeThread(const QString& threadId, const QString& ownerId);
    // The owner's threads, the most recently updated first (equal times: the larger ID first).
    std::vector<const ConversationThread*> threadsOf(const QString& ownerId) const;
    std::vector<ConversationThread*> threadsOf(const QString& ownerId);
    // The thread whose standing (unexpired) share link has this token.
    const ConversationThread* threadByShareToken(const QString& token, const QDateTime& now) const;

    // Adds a message at the end of the thread and returns its ID. The message keeps its own ID when
    // that is a well-formed ID not used yet (clients make their own), and gets a new one otherwise.
    // Its time is now, or just after the thread's last message, so that messages never tie.
    QString append(ConversationThread& thread, ConversationMessage message);
    // Records a task of the thread; it gets a new ID unless it brings an unused one.
    ConversationTask& addTask(ConversationThread& thread, ConversationTask task);
    // Marks a change of the thread: its update time moves to now, and always forward, so that a
    // client comparing update times sees every change, however close together.
    void touch(ConversationThread& thread);

    // Keeps an attachment and returns its new ID, or nothing when the byte budget would be passed.
    std::optional<QString> addAttachment(ConversationAttachment attachment);
    const ConversationAttachment* attachment(const QString& id) const;
    bool attachmentsFit(qint64 bytes) const { return m_attachmentBytes + bytes <= attachmentBudgetBytes; }

    // An ID that nothing uses yet, shaped like the clients' own: the current second then random bytes,
    // as 24 hex digits. It is taken only once something is stored under it, so a reply can announce the
    // ID of a message that is stored when the reply ends.
    QString newId() const;
    // Takes an ID made by newId() for something kept outside the store (a share link).
    void reserveId(const QString& id) { m_usedIds.insert(id); }
    static bool isWellFormedId(const QString& id);

private:
    // The store's clock: every change gets a time of its own, later than all before it, so that
    // the catalogue's newest-first order never rests on the random part of an ID.
    QDateTime nextStamp();

    std::vector<std::unique_ptr<ConversationThread>> m_threads;
    QDateTime m_lastStamp;
    QHash<QString, ConversationAttachment> m_attachments;
    qint64 m_attachmentBytes = 0;
    QSet<QString> m_usedIds; // threads, messages, tasks, links and files share one space of IDs
};

// "2024-05-01T12:34:56.789Z": the service's way of writing a point in time.
QString serviceTimestamp(const QDateTime& time);

} // namespace velmor::devservice
