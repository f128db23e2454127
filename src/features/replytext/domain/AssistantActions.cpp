#include "features/replytext/domain/AssistantActions.h"

#include "features/replytext/domain/ReplyDirectives.h"
#include "features/replytext/domain/ReplyLines.h"

#include <algorithm>

namespace velmor {

namespace {

constexpr qsizetype kMarkerLength = 9; // "##ACTION:"

bool isActionLine(const QString& line)
{
    return line.trimmed().toUpper().startsWith(QLatin1String("##ACTION:"));
}

QString actionText(const QString& line)
{
    return line.trimmed().mid(kMarkerLength).trimmed();
}

} // namespace

AssistantActionsExtraction extractAssistantActions(QStringView text)
{
    const QString normalized = replytext::normalizeLineEndings(text.toString());
    const QStringList lines = replytext::splitLines(normalized);

    qsizetype last = lines.size() - 1;
    while (last >= 0 && replytext::isBlankLine(lines[last]))
        --last;
    if (last < 0)
        return {};

    QStringList collectedBottomUp;
    bool sawAction = false;
    qsizetype bodyLast = -1; // index of the body's last line; -1 for an empty body
    qsizetype i = last;
    while (i >= 0) {
        const QString& line = lines[i];
        if (isActionLine(line)) {
            const QString action = actionText(line);
            if (!action.isEmpty())
                collectedBottomUp.append(action);
            sawAction = true;
            --i;
            continue;
        }
        if (!replytext::isBlankLine(line)) {
            bodyLast = i;
            break;
        }
        // A blank run between or above action lines: step over it.
        while (i >= 0 && replytext::isBlankLine(lines[i]))
            --i;
    }

    QStringList actions;
    for (auto it = collectedBottomUp.crbegin(); it != collectedBottomUp.crend(); ++it) {
        if (!actions.contains(*it))
            actions.append(*it);
    }

    if (!sawAction || actions.isEmpty())
        return {collapseBlankLineRuns(normalized).trimmed(), {}};

    const QStringList bodyLines = lines.mid(0, bodyLast + 1);
    return {collapseBlankLineRuns(bodyLines.join(QLatin1Char('\n'))).trimmed(), actions};
}

} // namespace velmor
