#include "ScriptedReply.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace velmor::devservice {

namespace {

// Every line of the user's text as a Markdown block quote.
QString quoted(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line;
    return lines.join(QLatin1Char('\n'));
}

int wordCount(const QString& text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return int(text.split(whitespace, Qt::SkipEmptyParts).size());
}

// What follows a trigger word at the start of the text, trimmed; nothing when the text does not
// start with the word on its own ("/tasks" is not "/task").
std::optional<QString> afterTrigger(const QString& text, const QString& trigger)
{
    if (!text.startsWith(trigger))
        return std::nullopt;
    const QString rest = text.mid(trigger.size());
    if (!rest.isEmpty() && !rest.at(0).isSpace())
        return std::nullopt;
    return rest.trimmed();
}

// The text read as one JSON object, the way the client wraps prompts.
std::optional<QJsonObject> jsonObjectOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Outside text inside one line of Markdown (a table cell, a bold label): no line breaks, no cell ends.
QString inline_(const QString& text)
{
    QString line = text.simplified();
    line.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    return line;
}

QString modelNameOf(const QString& model)
{
    return model.trimmed().isEmpty() ? QStringLiteral("the stand-in") : model.trimmed();
}

QJsonObject textPart(const QString& text, const QString& wrapper)
{
    QJsonObject part{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    if (!wrapper.isEmpty())
        part.insert(QStringLiteral("wrapper"), wrapper);
    return part;
}

// A prompt wrapped in a JSON object: the user sees the wrapper text (when the client sent one) or
// the object's own prompt; the object itself is kept as the wrapper, as the client keeps it.
QJsonObject wrappedPromptPart(const QString& userMessage, const QString& userWrapper, const QJsonObject& prompt)
{
    const QString visible = userWrapper.trimmed().isEmpty()
        ? prompt.value(QStringLiteral("user_prompt")).toString()
        : userWrapper;
    return textPart(visible, userMessage);
}

ScriptedReply taskReply(const QString& job, const QString& model)
{
    ScriptedReply reply;
    reply.kind = ScriptedReply::Kind::task;
    reply.content = QStringLiteral("## Task finished\n"
                                   "\n"
                                   "The job you gave me:\n"
                                   "\n")
        + (job.isEmpty() ? QStringLiteral("> (no description)") : quoted(job))
        + QStringLiteral("\n"
                         "\n"
                         "### Steps\n"
                         "\n"
                         "1. Planned the work\n"
                         "2. Did the work\n"
                         "3. Wrote this report\n"
                         "\n"
                         "Done by %1.")
              .arg(modelNameOf(model));
    return reply;
}

ScriptedReply searchDirectiveReply(const QString& request)
{
    QStringList queries;
    for (const QString& query : request.split(QLatin1Char(';'))) {
        const QString trimmed = query.simplified();
        if (!trimmed.isEmpty() && !queries.contains(trimmed))
            queries.append(trimmed);
    }
    if (queries.isEmpty())
        queries.append(QStringLiteral("README.md"));

    ScriptedReply reply;
    reply.kind = ScriptedReply::Kind::searchDirective;
    reply.content = QStringLiteral("## Looking through your workspace\n"
                                   "\n"
                                   "I need to read files of the project's folder before I can answer.\n"
                                   "\n");
    for (const QString& query : queries)
        reply.content += QStringLiteral("##SEARCH: ") + query + QLatin1Char('\n');
    reply.content += QStringLiteral("\nI will go on once the client sends what it found.");
    return reply;
}

ScriptedReply computerUseReply(const QString& request)
{
    // "[action] [argument]": the action word is optional; each action takes one parameter.
    struct Action {
        const char* name;
        const char* parameter;
        const char* fallback;
        const char* title;
        const char* summary; // %1: the parameter's value
    };
    static const Action actions[] = {
        {"read_file", "path", "README.md", "Read a file", "read \u201c%1\u201d"},
        {"list_directory", "path", ".", "List a folder", "list the folder \u201c%1\u201d"},
        {"find_files", "pattern", ".md", "Find files", "find files matching \u201c%1\u201d"},
    };
    const Action* action = &actions[0];
    QString argument = request;
    const QString firstWord = request.section(QLatin1Char(' '), 0, 0);
    for (const Action& candidate : actions) {
        if (firstWord == QLatin1String(candidate.name)) {
            action = &candidate;
            argument = request.section(QLatin1Char(' '), 1).trimmed();
        }
    }
    if (argument.isEmpty())
        argument = QString::fromUtf8(action->fallback);
    const QString summary = QString::fromUtf8(action->summary).arg(argument);
    const QString name = QString::fromLatin1(action->name);

    const QJsonObject instruction{
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("kind"), QStringLiteral("computer_use_instruction")},
        {QStringLiteral("status"), QStringLiteral("pending_client_execution")},
        {QStringLiteral("action"), name},
        {QStringLiteral("domain"), QStringLiteral("filesystem")},
        {QStringLiteral("params"), QJsonObject{{QString::fromLatin1(action->parameter), argument}}},
        {QStringLiteral("summary"), summary.at(0).toUpper() + summary.mid(1)},
        {QStringLiteral("display"), QJsonObject{{QStringLiteral("title"), QString::fromLatin1(action->title)},
                                                {QStringLiteral("message"), QStringLiteral("The assistant asks to %1.").arg(summary)}}},
        {QStringLiteral("requires_confirmation"), false},
        {QStringLiteral("client_capability_hint"), QStringLiteral("filesystem.") + name},
        {QStringLiteral("idempotency_key"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };

    ScriptedReply reply;
    reply.kind = ScriptedReply::Kind::computerUse;
    reply.content = QStringLiteral("## A local action\n"
                                   "\n"
                                   "Before I answer I need to %1 in your workspace; the card below asks the client to do it.\n"
                                   "\n"
                                   "I will go on once the result comes back.")
                        .arg(summary);
    reply.extraParts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("computer_use")},
                                        {QStringLiteral("computer_use"), instruction}});
    return reply;
}

ScriptedReply searchResultsReply(const QString& payload)
{
    // The report lists each query after "[QUERY] " and each file it found after "[MATCH] ".
    int queries = 0;
    QStringList matches;
    for (const QString& line : payload.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("[QUERY] ")))
            ++queries;
        else if (line.startsWith(QLatin1String("[MATCH] ")))
            matches.append(line.mid(8));
    }
    ScriptedReply reply;
    reply.kind = ScriptedReply::Kind::searchResults;
    reply.content = QStringLiteral("## What your workspace holds\n\n");
    if (matches.isEmpty()) {
        reply.content += QStringLiteral("None of the searches found a readable file.\n");
    } else {
        reply.content += QStringLiteral("%1 of %2 searches found a file:\n\n").arg(matches.size()).arg(qMax(queries, int(matches.size())));
        for (const QString& match : matches)
            reply.content += QStringLiteral("- ") + inline_(match) + QLatin1Char('\n');
    }
    reply.content += QStringLiteral("\nThat is all I needed: no further searches.");
    return reply;
}

ScriptedReply computerUseResultsReply(const QString& payload)
{
    // The results are a JSON array in the payload's one fenced block.
    QJsonArray results;
    const QString open = QStringLiteral("```json\n");
    const qsizetype start = payload.indexOf(open);
    const qsizetype end = start < 0 ? -1 : payload.indexOf(QStringLiteral("\n```"), start + open.size());
    if (end > start)
        results = QJsonDocument::fromJson(payload.mid(start + open.size(), end - start - open.size()).toUtf8()).array();

    ScriptedReply reply;
    reply.kind = ScriptedReply::Kind::computerUseResults;
    reply.content = QStringLiteral("## Results of the local actions\n\n");
    if (results.isEmpty()) {
        reply.content += QStringLiteral("No result came back.\n");
    } else {
        reply.content += QStringLiteral("| Action | Status | Summary |\n|---|---|---|\n");
        for (const QJsonValue& value : results) {
            const QJsonObject result = value.toObject();
            reply.content += QStringLiteral("| %1 | %2 | %3 |\n")
                                 .arg(inline_(result.value(QStringLiteral("action")).toString()),
                                      inline_(result.value(QStringLiteral("status")).toString()),
                                      inline_(result.value(QStringLiteral("summary")).toString()));
        }
    }
    reply.content += QStringLiteral("\nNothing more to run.");
    return reply;
}

ScriptedReply generationReply(const QJsonObject& instruction, const QString& model)
{
    const bool image = instruction.value(QStringLiteral("tool_type")).toString() == QLatin1String("image");
    const QString prompt = instruction.value(QStringLiteral("user_prompt")).toString().trimmed();
    ScriptedReply reply;
    reply.kind = image ? ScriptedReply::Kind::imageGeneration : ScriptedReply::Kind::videoGeneration;
    reply.toolNotice = image ? QStringLiteral("create_image") : QStringLiteral("create_video");
    reply.toolName = instruction.value(QStringLiteral("tool_name")).toString();
    reply.content = (image ? QStringLiteral("## Generated image\n\n") : QStringLiteral("## Generated video\n\n"))
        + QStringLiteral("Made with **%1** from your prompt:\n\n").arg(inline_(reply.toolName))
        + (prompt.isEmpty() ? QStringLiteral("> (no prompt)") : quoted(prompt))
        + (image ? QStringLiteral("\n\nThe picture is a pattern drawn by %1.").arg(modelNameOf(model))
                 : QStringLiteral("\n\nThe stand-in makes no video; this reply stands where it would be."));
    reply.nameSource = prompt;
    return reply;
}

ScriptedReply browserPageReply(const QJsonObject& prompt, const QJsonObject& page, const QString& model)
{
    const auto text = [&](const char* key) { return page.value(QLatin1String(key)).toString(); };
    const QString userPrompt = prompt.value(QStringLiteral("user_prompt")).toString().trimmed();
    const QString address = text("normalized_url").isEmpty() ? text("url") : text("normalized_url");
    const QString content = text("page_content");
    const QString selection = text("selected_text");

    ScriptedReply reply;
    reply.kind = ScriptedReply::Kind::browserPage;
    reply.content = QStringLiteral("## About the page\n"
                                   "\n"
                                   "**Title:** %1  \n"
                                   "**Address:** %2\n"
                                   "\n"
                                   "You asked:\n"
                                   "\n")
                        .arg(text("title").trimmed().isEmpty() ? QStringLiteral("(untitled)") : inline_(text("title")),
                             inline_(address))
        + (userPrompt.isEmpty() ? QStringLiteral("> (no question)") : quoted(userPrompt))
        + QStringLiteral("\n"
                         "\n"
                         "| Part of the page | Sent | Characters |\n"
                         "|---|---|---:|\n"
                         "| Page text | %1 | %2 |\n"
                         "| Selected text | %3 | %4 |\n")
              .arg(content.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"), QString::number(content.size()),
                   selection.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"), QString::number(selection.size()));
    if (!selection.trimmed().isEmpty())
        reply.content += QStringLiteral("\nThe selection begins:\n\n") + quoted(selection.left(200).trimmed()) + QLatin1Char('\n');
    reply.content += QStringLiteral("\nAnswered by %1.").arg(modelNameOf(model));
    reply.nameSource = userPrompt;
    return reply;
}

} // namespace

ScriptedReply ScriptedReply::forMessage(const QString& userMessage, const QString& userWrapper, const QString& model,
                                        const std::optional<QString>& reasoningEffort)
{
    // The client's follow-ups: kept with an empty visible text and the payload as the wrapper, as
    // the client keeps them, so that a thread read back shows what the client showed.
    const auto followUp = [&](ScriptedReply reply, const QString& kind) {
        reply.userPart = QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                     {QStringLiteral("text"), QString()},
                                     {QStringLiteral("wrapper"), userMessage},
                                     {QStringLiteral("item"), kind}};
        reply.userMessageType = kind;
        return reply;
    };
    if (userMessage.startsWith(searchResultsPreamble))
        return followUp(searchResultsReply(userMessage), QStringLiteral("internal_search_context"));
    if (userMessage.startsWith(computerUseResultsPreamble))
        return followUp(computerUseResultsReply(userMessage), QStringLiteral("internal_computer_use_context"));

    ScriptedReply reply;
    const QString userText = userMessage.trimmed().isEmpty() ? userWrapper : userMessage;
    const QString trimmed = userText.trimmed();
    std::optional<QJsonObject> userPart;
    if (!userMessage.trimmed().isEmpty() || !userWrapper.trimmed().isEmpty())
        userPart = textPart(userMessage, userWrapper);

    if (const auto prompt = jsonObjectOf(userMessage)) {
        const QString toolType = prompt->value(QStringLiteral("tool_type")).toString();
        const QJsonValue page = prompt->value(QStringLiteral("browser_context"));
        if ((toolType == QLatin1String("image") || toolType == QLatin1String("video"))
            && prompt->value(QStringLiteral("tool_name")).isString()) {
            reply = generationReply(*prompt, model);
            userPart = wrappedPromptPart(userMessage, userWrapper, *prompt);
        } else if (page.isObject()) {
            reply = browserPageReply(*prompt, page.toObject(), model);
            userPart = wrappedPromptPart(userMessage, userWrapper, *prompt);
        }
    }
    if (reply.kind == Kind::chat) {
        if (const auto job = afterTrigger(trimmed, taskTrigger)) {
            reply = taskReply(*job, model);
            reply.nameSource = *job;
        } else if (const auto queries = afterTrigger(trimmed, searchTrigger)) {
            reply = searchDirectiveReply(*queries);
        } else if (const auto request = afterTrigger(trimmed, computerUseTrigger)) {
            reply = computerUseReply(*request);
        } else if (afterTrigger(trimmed, incompleteTrigger)) {
            reply.kind = Kind::incomplete;
            reply.content = QStringLiteral("I started to answer, but the model stopped before it could fin");
        } else {
            reply = answer(userText, model, reasoningEffort);
        }
    }
    if (reply.nameSource.trimmed().isEmpty())
        reply.nameSource = userText;
    if (reasoningEffort && reply.reasoning.isEmpty()) {
        reply.reasoning = QStringLiteral("**Planning the answer** (effort: %1)\n\n"
                                         "The request is read; the answer follows the script for it.")
                              .arg(*reasoningEffort);
    }
    reply.userPart = userPart;
    return reply;
}

ScriptedReply ScriptedReply::answer(const QString& userText, const QString& model,
                                    const std::optional<QString>& reasoningEffort)
{
    const bool blank = userText.trimmed().isEmpty();
    const QString quote = blank ? QStringLiteral("> (no text, only attachments)") : quoted(userText);
    const QString modelName = model.trimmed().isEmpty() ? QStringLiteral("the stand-in") : model.trimmed();

    ScriptedReply reply;
    reply.content =
        QStringLiteral("## A scripted answer\n"
                       "\n"
                       "You wrote:\n"
                       "\n")
        + quote
        + QStringLiteral("\n"
                         "\n"
                         "### What this answer holds\n"
                         "\n"
                         "- **headings** of two levels and *emphasis* with `inline code`\n"
                         "- a table that counts your message\n"
                         "- a fenced block of C++\n"
                         "- an inline formula and a display formula\n"
                         "\n"
                         "| Measure | Value |\n"
                         "|---|---:|\n"
                         "| Characters | %1 |\n"
                         "| Words | %2 |\n"
                         "| Lines | %3 |\n"
                         "\n"
                         "### Code\n"
                         "\n"
                         "```cpp\n"
                         "#include <iostream>\n"
                         "#include <string>\n"
                         "\n"
                         "int main()\n"
                         "{\n"
                         "    const std::string greeting = \"Hello from Velmor\";\n"
                         "    for (int i = 0; i < 3; ++i)\n"
                         "        std::cout << greeting << \" #\" << i << '\\n';\n"
                         "    return 0;\n"
                         "}\n"
                         "```\n"
                         "\n"
                         "### Formulas\n"
                         "\n"
                         "Euler's identity $e^{i\\pi}+1=0$ sits inside a line, while the area under a parabola stands on its own:\n"
                         "\n"
                         "$$\\int_0^1 x^2\\,dx=\\frac{1}{3}$$\n"
                         "\n"
                         "Answered by %4.")
              // One multi-argument call: a "%2" inside the model name stays as it is.
              .arg(QString::number(userText.size()), QString::number(wordCount(userText)),
                   QString::number(blank ? 0 : int(userText.count(QLatin1Char('\n'))) + 1), modelName);

    if (reasoningEffort) {
        reply.reasoning = QStringLiteral("**Planning the answer** (effort: %1)\n\n"
                                         "The user sent %2 words. I will quote them, then show a list, a table, "
                                         "a C++ example and two formulas so that every kind of block is drawn.")
                              .arg(*reasoningEffort, QString::number(wordCount(userText)));
    }
    return reply;
}

QString ScriptedReply::threadName(const QString& userText)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = userText.split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("Untitled conversation");
    QString name = QStringList(words.mid(0, 6)).join(QLatin1Char(' '));
    constexpr int maxLength = 40;
    if (name.size() > maxLength) {
        int cut = maxLength - 1;
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name = name.left(cut) + QChar(0x2026);
    }
    return name;
}

QStringList splitIntoChunks(const QString& text, int size)
{
    size = qMax(1, size);
    QStringList chunks;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype length = qMin<qsizetype>(size, text.size() - start);
        // Never end a chunk between the two halves of a surrogate pair.
        if (start + length < text.size() && text.at(start + length - 1).isHighSurrogate())
            length += length > 1 ? -1 : 1;
        chunks.append(text.mid(start, length));
        start += length;
    }
    return chunks;
}

} // namespace velmor::devservice
