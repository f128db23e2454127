#pragma once

// The pure rules around the work a reply can ask for: "##SEARCH:" directive lines and
// computer-use instructions carried in content parts. The shared line helpers
// (stripSearchDirectiveLines, collapseBlankLineRuns) live with the reply text.

#include "features/messages/domain/ContentPart.h"
#include "features/workspace/domain/ComputerUseInstruction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// The queries of the reply's search directives in order of first appearance; empty queries and
// repeats (letter case significant) are skipped.
QStringList searchDirectiveQueries(QStringView text);

// Text parts get their visible text without directive lines, the source (wrapper when not empty,
// else text) kept as the wrapper; other parts pass unchanged.
QList<ContentPart> stripSearchDirectivesFromParts(const QList<ContentPart>& parts);

// The instructions of a reply, in part order, from parts of any type.
QList<ComputerUseInstruction> computerUseInstructions(const QList<ContentPart>& parts);

// "<message ID>::<the full reply text>": a reply whose searches were handled is recognised again.
QString searchAssistantSignature(const QString& assistantMessageID, const QString& replyText);
// "<message ID>::computer_use::<execution keys sorted, joined by ','>"; equal keys are all kept.
QString computerUseAssistantSignature(const QString& assistantMessageID, QStringList executionKeys);

// The action trimmed and lower-cased; absent when empty.
std::optional<QString> normalizedComputerUseAction(const ComputerUseInstruction& instruction);
// Whether an instruction is first marked as waiting for the user's confirmation before it runs:
// it asks for confirmation and its action is none of the writes that are exempt.
bool computerUseNeedsConfirmationMark(const ComputerUseInstruction& instruction);
inline const QString computerUseConfirmationRequiredMessage =
    QStringLiteral("Execution requires user confirmation before it can continue.");

// The progress text of an instruction that starts running.
QString computerUseStartedMessage(const ComputerUseInstruction& instruction);
// The result's summary trimmed, or the fallback when that is empty or absent.
QString computerUseResultSummary(const std::optional<QString>& summary, const QString& fallback);

} // namespace velmor
