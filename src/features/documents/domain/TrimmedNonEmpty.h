#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velmor {

// The text without leading and trailing white space and line breaks (every Unicode space
// separator, tab, line feed to carriage return, next line, line and paragraph separator).
QString trimmedWhitespaceAndNewlines(QStringView text);

// The trimmed text, or nothing when nothing is left of it.
std::optional<QString> trimmedNonEmpty(QStringView text);
std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text);

// True when nothing is left of the text after trimming.
bool isBlank(QStringView text);

} // namespace velmor
