#pragma once

#include "features/workspace/domain/ComputerUseInstruction.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// The bookkeeping of the work a reply starts on its own (workspace searches from directives,
// computer-use instructions), per thread: which directive batch was handled last, which waits,
// which computer-use batches are queued or running, which execution keys already ran and how
// many search rounds were used. It keeps the same reply from starting the same work twice and
// lets each thread run at most one batch of each kind at a time.
//
// Main thread only: every operation runs to completion before the next, which serialises them
// as the chat's automation loop expects; callers hold nothing of the centre between calls but
// the batch and signature they were given.
class ChatAutomationCenter final {
public:
    // An instruction with its execution key (its identity in the store, the queue and the card).
    struct KeyedInstruction {
        QString executionKey;
        ComputerUseInstruction instruction;
        bool operator==(const KeyedInstruction&) const = default;
    };
    struct PendingComputerUseAutomation {
        QString assistantSignature;
        QList<KeyedInstruction> instructions;
        bool operator==(const PendingComputerUseAutomation&) const = default;
    };
    struct PendingDirectives {
        QString signature;
        QStringList directives;
        bool operator==(const PendingDirectives&) const = default;
    };
    struct State {
        int round = 0;
        std::optional<QString> lastProcessedAssistantSignature;
        std::optional<QString> pendingAssistantSignature;
        QStringList pendingDirectives;
        bool isPendingExecutionInFlight = false;
        QList<PendingComputerUseAutomation> pendingComputerUseQueue;
        std::optional<PendingComputerUseAutomation> currentComputerUseExecution;
        bool isPendingComputerUseExecutionInFlight = false;
        QSet<QString> executedComputerUseKeys;
    };

    static constexpr int maxAutomationRounds = 6;

    // The one instance the chats share.
    static ChatAutomationCenter& shared();

    void resetAutomationState(const QString& threadID);

    bool schedulePendingDirectives(const QStringList& directives, const QString& signature, const QString& threadID);
    std::optional<PendingDirectives> beginPendingDirectivesExecution(const QString& threadID);
    // Without success the batch stays pending, so it can be begun again.
    void finishPendingDirectivesExecution(const QString& threadID, const QString& signature, bool succeeded);
    void clearPendingDirectives(const QString& threadID);

    // Queues the instructions whose keys neither ran nor wait already (each key once); false when
    // nothing was queued.
    bool enqueueComputerUseInstructions(const QList<KeyedInstruction>& instructions, const QString& signature,
                                        const QString& threadID);
    std::optional<PendingComputerUseAutomation> dequeueNextComputerUseExecution(const QString& threadID);
    void completeComputerUseExecution(const QString& threadID, const QString& signature,
                                      const QStringList& executedKeys);
    // Puts the running batch back at the head of the queue.
    void requeueComputerUseExecution(const QString& threadID, const QString& signature);

    bool reserveAutomationRound(const QString& threadID);

    // The thread's state (the default for a thread without one).
    State state(const QString& threadID) const { return m_states.value(threadID); }

private:
    QHash<QString, State> m_states;
};

} // namespace velmor
