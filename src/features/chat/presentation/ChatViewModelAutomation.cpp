// The work a reply asks the client to do on its own: search directives and computer-use
// instructions are recorded per thread in the shared automation centre when the reply arrives,
// and taken up when the reply's task has ended.
#include "features/chat/presentation/ChatViewModel.h"

#include "features/chat/sending/ReplyDirectiveRules.h"
#include "features/workspace/domain/ChatAutomationCenter.h"

#include <QJsonDocument>
#include <QTimer>

namespace velmor {

QString computerUseExecutionKey(const ComputerUseInstruction& instruction)
{
    const QString idempotencyKey = instruction.idempotencyKey.value_or(QString()).trimmed();
    if (!idempotencyKey.isEmpty())
        return idempotencyKey;
    const QString domain = instruction.domain.value_or(QString()).trimmed().toLower();
    const QString action = normalizedComputerUseAction(instruction).value_or(QString());
    // QJsonObject keeps its keys sorted, so equal parameters always give the same text.
    const QJsonObject params = instruction.params ? AnyCodable::toJson(*instruction.params) : QJsonObject();
    const QString paramsText = QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact));
    return QStringList{instruction.version.value_or(QString()), instruction.kind.value_or(QString()),
                       instruction.status.value_or(QString()), domain, action, paramsText}
        .join(QStringLiteral("::"));
}

void ChatViewModel::scheduleSearchDirectives(const QString& threadID, const QString& messageID,
                                             const QString& replyText)
{
    const QStringList queries = searchDirectiveQueries(replyText);
    if (queries.isEmpty())
        return;
    ChatAutomationCenter::shared().schedulePendingDirectives(queries, searchAssistantSignature(messageID, replyText),
                                                             threadID);
}

void ChatViewModel::queueComputerUseInstructions(const QString& threadID, const QString& messageID,
                                                 const QList<ContentPart>& parts)
{
    const QList<ComputerUseInstruction> instructions = computerUseInstructions(parts);
    if (instructions.isEmpty())
        return;
    QList<ChatAutomationCenter::KeyedInstruction> keyed;
    QStringList keys;
    for (const ComputerUseInstruction& instruction : instructions) {
        const QString key = computerUseExecutionKey(instruction);
        keyed.append({key, instruction});
        keys.append(key);
    }
    ChatAutomationCenter& center = ChatAutomationCenter::shared();
    if (!center.enqueueComputerUseInstructions(keyed, computerUseAssistantSignature(messageID, keys), threadID))
        return;
    center.clearPendingDirectives(threadID);
}

void ChatViewModel::continueWorkspaceAutomation(const QString& threadID)
{
    ChatAutomationCenter& center = ChatAutomationCenter::shared();
    // Computer use first. Nothing on this system can carry the instructions out yet: the batch
    // leaves the queue with none of its keys marked as run, and the user is told so.
    if (const std::optional<ChatAutomationCenter::PendingComputerUseAutomation> batch =
            center.dequeueNextComputerUseExecution(threadID)) {
        center.completeComputerUseExecution(threadID, batch->assistantSignature, {});
        //: The assistant asked for actions on this computer; none of them ran.
        setErrorMessage(tr("Computer use is not available on this system; %n instruction(s) were not run.", nullptr,
                           int(batch->instructions.size())));
        return;
    }
    // Searches need a workspace folder, which no thread has on this system yet: the directives are
    // taken as handled, as for a thread without a project, and nothing is sent.
    if (const std::optional<ChatAutomationCenter::PendingDirectives> directives =
            center.beginPendingDirectivesExecution(threadID))
        center.finishPendingDirectivesExecution(threadID, directives->signature, true);
}

void ChatViewModel::resetWorkspaceAutomation(const QString& threadID)
{
    QTimer::singleShot(0, [threadID]() { ChatAutomationCenter::shared().resetAutomationState(threadID); });
}

} // namespace velmor
