#include "features/replytext/domain/ReplyDirectives.h"

#include "features/replytext/domain/ReplyLines.h"

namespace velmor {

QString collapseBlankLineRuns(QStringView text)
{
    const QStringList lines = replytext::splitLines(text);
    QStringList kept;
    kept.reserve(lines.size());
    bool lastKeptWasBlank = false;
    for (const QString& line : lines) {
        const bool blank = replytext::isBlankLine(line);
        if (blank && lastKeptWasBlank)
            continue;
        kept.append(line);
        lastKeptWasBlank = blank;
    }
    return kept.join(QLatin1Char('\n'));
}

bool isSearchDirectiveLine(QStringView line)
{
    return line.trimmed().startsWith(QLatin1String("##SEARCH:"), Qt::CaseInsensitive);
}

QString stripSearchDirectiveLines(QStringView text)
{
    const QStringList lines = replytext::splitLines(text);
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (!isSearchDirectiveLine(line))
            kept.append(line);
    }
    return collapseBlankLineRuns(kept.join(QLatin1Char('\n'))).trimmed();
}

} // namespace velmor
