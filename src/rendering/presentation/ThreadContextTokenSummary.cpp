#include "rendering/presentation/ThreadContextTokenSummary.h"

#include "rendering/presentation/HeavyMessageContent.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace velmor {

namespace {

bool isCJK(char32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F)
        || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9D);
}

bool isBlank(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Separator_Space;
}

// Letters, marks and numbers.
bool isAlphanumeric(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

} // namespace

bool containsScalarNotMatching(const QString& text, const std::function<bool(char32_t)>& test)
{
    for (char32_t c : text.toUcs4())
        if (!test(c))
            return true;
    return false;
}

bool containsCJKScalar(const QString& text)
{
    return containsScalarNotMatching(text, [](char32_t c) { return !isCJK(c); });
}

qsizetype estimateTokenCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype total = 0, run = 0;
    auto endRun = [&] {
        total += (run + 3) / 4;
        run = 0;
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        start = end;
        if (!containsScalarNotMatching(character, isBlank)) {
            endRun();
        } else if (containsCJKScalar(character)) {
            endRun();
            ++total;
        } else if (!containsScalarNotMatching(character, isAlphanumeric)) {
            ++run;
        } else {
            endRun();
            ++total;
        }
    }
    endRun();
    return total;
}

QString tokenCountedText(const std::optional<QString>& text, const std::optional<QString>& wrapper)
{
    if (wrapper) {
        const QString trimmed = HeavyMessageContent::trimmedOfWhitespaceAndNewlines(*wrapper);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return HeavyMessageContent::trimmedOfWhitespaceAndNewlines(text.value_or(QString()));
}

} // namespace velmor
