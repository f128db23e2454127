#pragma once

#include <QString>

#include <optional>

namespace velmor {

// Finding and cleaning the TeX of a formula before it is typeset. Pure functions.
struct FormulaSource {
    // The formula of a display block: the text between "$$" … "$$" or "\[" … "\]", or a whole
    // "\begin{…}" block with its environment markers. Nothing when there is no formula or it
    // is blank.
    static std::optional<QString> extractDisplayFormula(const QString& blockText);

    // The formula of an inline source written as "\(…\)" or "$…$" (delimiters included).
    // Nothing when the source has neither form or the formula is blank.
    static std::optional<QString> extractInlineFormula(const QString& source);

    // Gives every line that ends in a TeX line break ("\\") directly after other text a space
    // before the break: 'a\\' becomes 'a \\'. Trailing whitespace stays where it was.
    static QString padLaTeXLineBreaks(const QString& text);
    static QString padTrailingLaTeXLineBreak(const QString& line);

    // The ideographic commas "、" and "，" become ",", which the TeX input understands.
    static QString replaceWideCommas(QString formula);
};

} // namespace velmor
