#include "features/documents/domain/TrimmedNonEmpty.h"

namespace velmor {

// QChar::isSpace is exactly the Unicode white-space-and-newline set: the separator
// categories plus U+0009..U+000D and U+0085.
QString trimmedWhitespaceAndNewlines(QStringView text)
{
    return text.trimmed().toString();
}

std::optional<QString> trimmedNonEmpty(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed.toString();
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return trimmedNonEmpty(QStringView(*text));
}

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

} // namespace velmor
