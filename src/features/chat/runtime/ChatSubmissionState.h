#pragma once

// The one send a chat has in progress: idle, submitting a message or cancelling a reply, which
// submission is current, and which thread it is bound to. Every step of an asynchronous send
// checks that its submission is still current before it acts; the end of the reply (or a stop)
// returns the chat to idle. One state per chat, handed out by a process-wide store keyed by the
// chat object. GUI thread only.

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmor {

class ChatSubmissionState : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, submitting, cancelling };
    Q_ENUM(Phase)

    explicit ChatSubmissionState(QObject* parent = nullptr) : QObject(parent) {}

    Phase phase() const { return m_phase; }
    const std::optional<QUuid>& submissionID() const { return m_submissionID; }
    const std::optional<QString>& activeThreadID() const { return m_activeThreadID; }

    // A new submission, or none while one is running.
    std::optional<QUuid> begin();
    // Whether `id` is the running submission (a cancelling one is not).
    bool isCurrentSubmission(const QUuid& id) const;
    // Binds the running submission `id` to a thread; an empty thread ID or another submission
    // changes nothing. The ID is kept exactly as given.
    void bindThreadID(const QUuid& id, const QString& threadID);
    // Moves a running submission to cancelling and answers its ID; none otherwise.
    std::optional<QUuid> beginCancelling();
    // Ends the submission `id`, or whatever runs when none is given; a stale ID changes nothing.
    void finish(std::optional<QUuid> id = std::nullopt);
    // Ends the submission when a finishing event of `threadID` belongs to it: it is bound to that
    // thread or to none yet.
    void finishMatching(const QString& threadID);

signals:
    // Each publication of the phase, also when it keeps its value (a finish while idle).
    void changed();
    // Only real changes of the phase.
    void phaseChanged(velmor::ChatSubmissionState::Phase phase);

private:
    void publish(Phase phase);

    Phase m_phase = Phase::idle;
    std::optional<QUuid> m_submissionID;
    std::optional<QString> m_activeThreadID;
};

// The process-wide table from a chat to its submission state; dead chats are pruned on every
// lookup.
class ChatSubmissionStateStore {
public:
    // `owner` is the chat view model (any QObject identifies a chat here).
    static std::shared_ptr<ChatSubmissionState> state(QObject* owner);
};

} // namespace velmor
