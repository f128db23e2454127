#include "rendering/presentation/HeavyMessageContent.h"

#include <QTextBoundaryFinder>

namespace velmor {

namespace {

bool isWhitespaceOrNewline(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Separator_Space;
}

} // namespace

QString HeavyMessageContent::trimmedOfWhitespaceAndNewlines(const QString& text)
{
    // Every character of the set is in the BMP, so UTF-16 units can be tested one by one.
    qsizetype start = 0, end = text.size();
    while (start < end && isWhitespaceOrNewline(text[start].unicode()))
        ++start;
    while (end > start && isWhitespaceOrNewline(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}

qsizetype HeavyMessageContent::characterCount(const QString& text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (count < limit && finder.toNextBoundary() != -1)
        ++count;
    return count;
}

qsizetype HeavyMessageContent::countLines(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype n = 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n') && !(i > 0 && text[i - 1] == QLatin1Char('\r')))
            ++n;
    const bool endsWithLineFeed = text.endsWith(QLatin1Char('\n')) && !text.endsWith(QStringLiteral("\r\n"));
    if (endsWithLineFeed)
        --n;
    return std::max<qsizetype>(n, 1);
}

bool HeavyMessageContent::isHeavyMessageContent(const QString& text, int suggestionCount)
{
    const QString trimmed = trimmedOfWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return suggestionCount >= kSuggestionLimit;
    const qsizetype characters = characterCount(trimmed, kCharacterLimit);
    if (characters >= kCharacterLimit)
        return true;
    if (countLines(trimmed) >= kLineLimit)
        return true;
    return suggestionCount >= kSuggestionLimit && characters >= kLongWithSuggestions;
}

} // namespace velmor
