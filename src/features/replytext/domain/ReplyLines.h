#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmor::replytext {

// Splits at every character of the newline set (U+000A..U+000D, U+0085, U+2028, U+2029), each
// on its own: a carriage return followed by a line feed yields an empty line between them.
QStringList splitLines(QStringView text);

// A line that holds nothing but white space and line breaks.
bool isBlankLine(QStringView line);

// Carriage return + line feed pairs, then lone carriage returns, become line feeds.
QString normalizeLineEndings(QString text);

} // namespace velmor::replytext
