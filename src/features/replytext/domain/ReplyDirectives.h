#pragma once

#include <QString>
#include <QStringView>

namespace velmor {

// Of every run of consecutive blank lines only the first stays; every other line is kept as it
// is. Lines are split at each newline character and joined with line feeds.
QString collapseBlankLineRuns(QStringView text);

// Whether the line, trimmed, begins with "##SEARCH:" in any letter case.
bool isSearchDirectiveLine(QStringView line);

// The reply without its "##SEARCH:" directive lines (prefix matched in any letter case after
// trimming), blank-line runs collapsed, trimmed at both ends.
QString stripSearchDirectiveLines(QStringView text);

} // namespace velmor
