#include "features/chat/runtime/ChatSubmissionState.h"

#include <QPointer>

#include <unordered_map>

namespace velmor {

void ChatSubmissionState::publish(Phase phase)
{
    const bool changedPhase = m_phase != phase;
    m_phase = phase;
    emit changed();
    if (changedPhase)
        emit phaseChanged(phase);
}

std::optional<QUuid> ChatSubmissionState::begin()
{
    if (m_phase != Phase::idle)
        return std::nullopt;
    const QUuid id = QUuid::createUuid();
    m_submissionID = id;
    m_activeThreadID.reset();
    publish(Phase::submitting);
    return id;
}

bool ChatSubmissionState::isCurrentSubmission(const QUuid& id) const
{
    return m_phase == Phase::submitting && m_submissionID == id;
}

void ChatSubmissionState::bindThreadID(const QUuid& id, const QString& threadID)
{
    if (isCurrentSubmission(id) && !threadID.isEmpty())
        m_activeThreadID = threadID;
}

std::optional<QUuid> ChatSubmissionState::beginCancelling()
{
    if (!m_submissionID || m_phase != Phase::submitting)
        return std::nullopt;
    publish(Phase::cancelling);
    return m_submissionID;
}

void ChatSubmissionState::finish(std::optional<QUuid> id)
{
    if (id && (!m_submissionID || *m_submissionID != *id))
        return;
    m_submissionID.reset();
    m_activeThreadID.reset();
    publish(Phase::idle);
}

void ChatSubmissionState::finishMatching(const QString& threadID)
{
    if (threadID.isEmpty() || !m_submissionID)
        return;
    if (m_activeThreadID && *m_activeThreadID != threadID)
        return;
    finish();
}

namespace {

struct SubmissionEntry {
    QPointer<QObject> owner;
    std::shared_ptr<ChatSubmissionState> state;
};

} // namespace

std::shared_ptr<ChatSubmissionState> ChatSubmissionStateStore::state(QObject* owner)
{
    static std::unordered_map<const QObject*, SubmissionEntry> entries;
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.owner)
            it = entries.erase(it);
        else
            ++it;
    }
    if (const auto it = entries.find(owner); it != entries.end() && it->second.owner.data() == owner)
        return it->second.state;
    auto state = std::make_shared<ChatSubmissionState>();
    entries[owner] = SubmissionEntry{owner, state};
    return state;
}

} // namespace velmor
