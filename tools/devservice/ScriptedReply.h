#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmor::devservice {

// The assistant of the stand-in: a fixed Markdown answer that quotes what the user wrote, so that
// the client's streaming and rendering see every kind of block (headings, a list, a table, a C++
// code block, inline and display formulas) without a model behind them.
//
// Some messages get another script, so that each road of the client can be driven by hand:
// "/task …" runs as a long task, "/search …" answers with search directives, "/computer …" with a
// computer-use instruction, "/incomplete" breaks off; a generation-tool instruction or a browser page wrapped around the
// prompt, and the client's own follow-ups with search or computer-use results, are recognised by
// their shape.
struct ScriptedReply {
    enum class Kind {
        chat,
        task, // "/task …": works a while before it answers, the thread "intask" meanwhile
        imageGeneration, // a generation-tool instruction for an image tool
        videoGeneration, // the same for a video tool
        browserPage, // a prompt wrapped with the in-app browser's page
        searchDirective, // "/search …": the reply asks the client to search its workspace
        computerUse, // "/computer …": the reply carries an instruction for the client to run
        searchResults, // the client's follow-up with what its workspace search found
        computerUseResults, // the client's follow-up with the results of the instructions it ran
        incomplete, // "/incomplete": the stream breaks off and ends "incomplete", nothing is stored
    };

    Kind kind = Kind::chat;
    QString reasoning; // empty unless a reasoning effort was asked for
    QString content;
    // Content parts that follow the text part in the stored reply (a computer-use instruction).
    QJsonArray extraParts;
    // A tool the reply announces on the stream before its text ("create_image", "create_video");
    // empty: none.
    QString toolNotice;
    QString toolName; // the generation tool named by the instruction
    // The user's message as the service keeps it: its text part (none when both texts are blank)
    // and its type ("text", or the kind of a follow-up).
    std::optional<QJsonObject> userPart;
    QString userMessageType = QStringLiteral("text");
    // What a new thread is named after: the words the user meant, not a wrapper around them.
    QString nameSource;

    // The reply to one "send_message" frame's texts.
    static ScriptedReply forMessage(const QString& userMessage, const QString& userWrapper, const QString& model,
                                    const std::optional<QString>& reasoningEffort);
    // The plain chat answer.
    static ScriptedReply answer(const QString& userText, const QString& model,
                                const std::optional<QString>& reasoningEffort);
    // A short name for a new thread, taken from the start of the user's first message.
    static QString threadName(const QString& userText);
};

// The messages that switch to another script: a trigger word at the very start of the text,
// followed by the end of the text or white space.
inline const QString taskTrigger = QStringLiteral("/task");
inline const QString searchTrigger = QStringLiteral("/search");
inline const QString computerUseTrigger = QStringLiteral("/computer");
inline const QString incompleteTrigger = QStringLiteral("/incomplete");

// The first lines of the client's follow-up messages, by which they are told from the user's own.
inline const QString searchResultsPreamble =
    QStringLiteral("The client searched the local project workspace requested by your previous ##SEARCH directives.");
inline const QString computerUseResultsPreamble =
    QStringLiteral("The client processed one or more structured computer_use instructions from your previous assistant_message.");

// Cuts a text into chunks of at most `size` UTF-16 code units (at least one each) without splitting a
// surrogate pair; joined again, the chunks give the text back.
QStringList splitIntoChunks(const QString& text, int size);

} // namespace velmor::devservice
