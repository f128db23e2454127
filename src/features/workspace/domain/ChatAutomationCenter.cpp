#include "features/workspace/domain/ChatAutomationCenter.h"

namespace velmor {

ChatAutomationCenter& ChatAutomationCenter::shared()
{
    static ChatAutomationCenter center;
    return center;
}

void ChatAutomationCenter::resetAutomationState(const QString& threadID)
{
    m_states.insert(threadID, State());
}

bool ChatAutomationCenter::schedulePendingDirectives(const QStringList& directives, const QString& signature,
                                                     const QString& threadID)
{
    if (directives.isEmpty())
        return false;
    State state = m_states.value(threadID);
    if (state.lastProcessedAssistantSignature == signature || state.pendingAssistantSignature == signature)
        return false;
    state.pendingAssistantSignature = signature;
    state.pendingDirectives = directives;
    state.isPendingExecutionInFlight = false;
    m_states.insert(threadID, state);
    return true;
}

std::optional<ChatAutomationCenter::PendingDirectives>
ChatAutomationCenter::beginPendingDirectivesExecution(const QString& threadID)
{
    auto it = m_states.find(threadID);
    if (it == m_states.end() || !it->pendingAssistantSignature || it->pendingDirectives.isEmpty()
        || it->isPendingExecutionInFlight)
        return std::nullopt;
    it->isPendingExecutionInFlight = true;
    return PendingDirectives{*it->pendingAssistantSignature, it->pendingDirectives};
}

void ChatAutomationCenter::finishPendingDirectivesExecution(const QString& threadID, const QString& signature,
                                                            bool succeeded)
{
    auto it = m_states.find(threadID);
    if (it == m_states.end() || it->pendingAssistantSignature != signature)
        return;
    it->isPendingExecutionInFlight = false;
    if (succeeded) {
        it->lastProcessedAssistantSignature = signature;
        it->pendingAssistantSignature.reset();
        it->pendingDirectives.clear();
    }
}

void ChatAutomationCenter::clearPendingDirectives(const QString& threadID)
{
    State& state = m_states[threadID];
    state.pendingAssistantSignature.reset();
    state.pendingDirectives.clear();
    state.isPendingExecutionInFlight = false;
}

bool ChatAutomationCenter::enqueueComputerUseInstructions(const QList<KeyedInstruction>& instructions,
                                                          const QString& signature, const QString& threadID)
{
    if (instructions.isEmpty())
        return false;
    State state = m_states.value(threadID);
    if (state.currentComputerUseExecution && state.currentComputerUseExecution->assistantSignature == signature)
        return false;
    QSet<QString> known = state.executedComputerUseKeys;
    for (const auto& batch : std::as_const(state.pendingComputerUseQueue)) {
        if (batch.assistantSignature == signature)
            return false;
        for (const auto& keyed : batch.instructions)
            known.insert(keyed.executionKey);
    }
    if (state.currentComputerUseExecution) {
        for (const auto& keyed : std::as_const(state.currentComputerUseExecution->instructions))
            known.insert(keyed.executionKey);
    }
    // A key also counts once within the list: the execution store keeps one record per key, and
    // running an append or a write twice under one identity would do the work twice unseen.
    QList<KeyedInstruction> kept;
    for (const auto& keyed : instructions) {
        if (known.contains(keyed.executionKey))
            continue;
        known.insert(keyed.executionKey);
        kept.append(keyed);
    }
    if (kept.isEmpty())
        return false;
    state.pendingComputerUseQueue.append({signature, kept});
    m_states.insert(threadID, state);
    return true;
}

std::optional<ChatAutomationCenter::PendingComputerUseAutomation>
ChatAutomationCenter::dequeueNextComputerUseExecution(const QString& threadID)
{
    auto it = m_states.find(threadID);
    if (it == m_states.end() || it->isPendingComputerUseExecutionInFlight || it->pendingComputerUseQueue.isEmpty())
        return std::nullopt;
    it->currentComputerUseExecution = it->pendingComputerUseQueue.takeFirst();
    it->isPendingComputerUseExecutionInFlight = true;
    return it->currentComputerUseExecution;
}

void ChatAutomationCenter::completeComputerUseExecution(const QString& threadID, const QString& signature,
                                                        const QStringList& executedKeys)
{
    auto it = m_states.find(threadID);
    if (it == m_states.end() || !it->currentComputerUseExecution
        || it->currentComputerUseExecution->assistantSignature != signature)
        return;
    it->isPendingComputerUseExecutionInFlight = false;
    for (const QString& key : executedKeys)
        it->executedComputerUseKeys.insert(key);
    it->currentComputerUseExecution.reset();
}

void ChatAutomationCenter::requeueComputerUseExecution(const QString& threadID, const QString& signature)
{
    auto it = m_states.find(threadID);
    if (it == m_states.end() || !it->currentComputerUseExecution
        || it->currentComputerUseExecution->assistantSignature != signature)
        return;
    it->isPendingComputerUseExecutionInFlight = false;
    it->pendingComputerUseQueue.prepend(*it->currentComputerUseExecution);
    it->currentComputerUseExecution.reset();
}

bool ChatAutomationCenter::reserveAutomationRound(const QString& threadID)
{
    State& state = m_states[threadID];
    if (state.round >= maxAutomationRounds)
        return false;
    ++state.round;
    return true;
}

} // namespace velmor
