#pragma once

#include "rendering/code/HighlightedText.h"

#include <QFont>
#include <QString>

#include <optional>

namespace velmor {

// What the highlight service needs of a highlighter: a theme by name, a code font, and
// highlighting a text as a named language (or as whatever the highlighter makes of it).
class CodeSyntaxHighlighter {
public:
    virtual ~CodeSyntaxHighlighter() = default;

    // Loads a theme by name; false (and the previous theme kept) when there is no such theme.
    virtual bool setTheme(const QString& name) = 0;
    // The font every highlighted character gets, with the theme's weight and slant on top.
    virtual void setCodeFont(const QFont& font) = 0;
    // The text with formats, its text equal to `code`; nothing for a language it does not know.
    virtual std::optional<HighlightedText> highlight(const QString& code, const std::optional<QString>& language) = 0;
};

} // namespace velmor
