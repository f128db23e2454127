#include "features/chat/sending/ReplyDirectiveRules.h"

#include "features/replytext/domain/ReplyDirectives.h"
#include "features/replytext/domain/ReplyLines.h"

#include <QCoreApplication>

#include <algorithm>

namespace velmor {

namespace {

const QLatin1StringView searchPrefix("##SEARCH:");

std::optional<QString> stringParameter(const ComputerUseInstruction& instruction, const QString& key)
{
    if (!instruction.params)
        return std::nullopt;
    const auto it = instruction.params->find(key);
    if (it == instruction.params->end())
        return std::nullopt;
    const auto text = it->second.stringValue();
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("ReplyDirectives", text);
}

} // namespace

QStringList searchDirectiveQueries(QStringView text)
{
    QStringList queries;
    for (const QString& line : replytext::splitLines(text)) {
        if (!isSearchDirectiveLine(line))
            continue;
        const QString query = line.trimmed().mid(searchPrefix.size()).trimmed();
        if (!query.isEmpty() && !queries.contains(query))
            queries.append(query);
    }
    return queries;
}

QList<ContentPart> stripSearchDirectivesFromParts(const QList<ContentPart>& parts)
{
    QList<ContentPart> result;
    result.reserve(parts.size());
    for (const ContentPart& part : parts) {
        if (part.type() != ContentPart::ContentType::text) {
            result.append(part);
            continue;
        }
        const QString source = part.wrapper && !part.wrapper->isEmpty() ? *part.wrapper : part.text.value_or(QString());
        ContentPart stripped = part;
        stripped.text = stripSearchDirectiveLines(source);
        stripped.wrapper = source;
        result.append(stripped);
    }
    return result;
}

QList<ComputerUseInstruction> computerUseInstructions(const QList<ContentPart>& parts)
{
    QList<ComputerUseInstruction> instructions;
    for (const ContentPart& part : parts) {
        if (part.computerUse)
            instructions.append(*part.computerUse);
    }
    return instructions;
}

QString searchAssistantSignature(const QString& assistantMessageID, const QString& replyText)
{
    return assistantMessageID + QStringLiteral("::") + replyText;
}

QString computerUseAssistantSignature(const QString& assistantMessageID, QStringList executionKeys)
{
    std::sort(executionKeys.begin(), executionKeys.end());
    return assistantMessageID + QStringLiteral("::computer_use::") + executionKeys.join(QLatin1Char(','));
}

std::optional<QString> normalizedComputerUseAction(const ComputerUseInstruction& instruction)
{
    if (!instruction.action)
        return std::nullopt;
    QString action = instruction.action->trimmed().toLower();
    if (action.isEmpty())
        return std::nullopt;
    return action;
}

bool computerUseNeedsConfirmationMark(const ComputerUseInstruction& instruction)
{
    if (!instruction.requiresConfirmation.value_or(false))
        return false;
    const auto action = normalizedComputerUseAction(instruction);
    static const QStringList exempt = {QStringLiteral("write_file"), QStringLiteral("append_file"),
                                       QStringLiteral("create_directory")};
    return !action || !exempt.contains(*action);
}

QString computerUseStartedMessage(const ComputerUseInstruction& instruction)
{
    struct Row {
        const char* action;
        const char* first;
        const char* second; // the second parameter, or null
        const char* withValues;
        const char* without;
    };
    static const Row rows[] = {
        {"find_files", "pattern", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started searching for files matching “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started searching for files.")},
        {"list_directory", "path", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started listing directory “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started listing a directory.")},
        {"search_file_content", "query", nullptr,
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started searching file contents for “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started searching file contents.")},
        {"read_file", "path", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started reading “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started reading a file.")},
        {"write_file", "path", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started writing to “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started writing a file.")},
        {"append_file", "path", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started appending to “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started appending to a file.")},
        {"create_directory", "path", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started creating directory “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started creating a directory.")},
        {"move_file", "source_path", "target_path", QT_TRANSLATE_NOOP("ReplyDirectives", "Started moving “%1” to “%2”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started moving a file.")},
        {"copy_file", "source_path", "target_path", QT_TRANSLATE_NOOP("ReplyDirectives", "Started copying “%1” to “%2”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started copying a file.")},
        {"delete_file", "path", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started deleting “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started deleting a path.")},
        {"open_url", "url", nullptr, QT_TRANSLATE_NOOP("ReplyDirectives", "Started opening “%1”."),
         QT_TRANSLATE_NOOP("ReplyDirectives", "Started opening a URL.")},
    };
    const auto action = normalizedComputerUseAction(instruction);
    if (action) {
        for (const Row& row : rows) {
            if (*action != QLatin1StringView(row.action))
                continue;
            const auto first = stringParameter(instruction, QString::fromLatin1(row.first));
            const auto second = row.second ? stringParameter(instruction, QString::fromLatin1(row.second)) : std::nullopt;
            if (!first || (row.second && !second))
                return tr(row.without);
            // Both values go in at once, so a value that itself holds "%2" stays as written.
            return row.second ? tr(row.withValues).arg(*first, *second) : tr(row.withValues).arg(*first);
        }
    }
    return tr(QT_TRANSLATE_NOOP("ReplyDirectives", "Started local execution."));
}

QString computerUseResultSummary(const std::optional<QString>& summary, const QString& fallback)
{
    const QString trimmed = summary.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace velmor
