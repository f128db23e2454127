#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmor::devservice {

// The assistant of the stand-in: a fixed Markdown answer that quotes what the user wrote, so that
// the client's streaming and rendering see every kind of block (headings, a list, a table, a C++
// code block, inline and display formulas) without a model behind them.
struct ScriptedReply {
    QString reasoning; // empty unless a reasoning effort was asked for
    QString content;

    static ScriptedReply answer(const QString& userText, const QString& model,
                                const std::optional<QString>& reasoningEffort);
    // A short name for a new thread, taken from the start of the user's first message.
    static QString threadName(const QString& userText);
};

// Cuts a text into chunks of at most `size` UTF-16 code units (at least one each) without splitting a
// surrogate pair; joined again, the chunks give the text back.
QStringList splitIntoChunks(const QString& text, int size);

} // namespace velmor::devservice
