#pragma once

// The fixed instructions that some sends put in front of what the user typed, and the display
// text of a browser chat action. Pure functions of their inputs.

#include <QString>

#include <optional>

namespace velmor {

extern const QString quizCardInstruction;
extern const QString documentEditInstruction;

// {"develop_instruction": …, "user_prompt": the text, or null when absent}, compact JSON.
QString buildQuizCardPrompt(const std::optional<QString>& userText);
// The document-edit request; empty document ID, content or selection are written as null, an
// absent user text as null (an empty one as "").
QString buildDocumentEditPrompt(const QString& documentID, const QString& documentContent,
                                const QString& selectedText, const std::optional<QString>& userText);

// White-space runs become single spaces, trimmed; longer than `limit` user-perceived characters
// keeps the first `limit` and appends "…".
QString condensedPromptSnippet(const QString& text, int limit);

enum class BrowserChatAction { interpretCurrentPage, translateSelection, interpretSelection };
// What the transcript shows for a browser chat action on a page with the given selection.
QString browserChatActionDisplayText(BrowserChatAction action, const QString& selectedText);

} // namespace velmor
