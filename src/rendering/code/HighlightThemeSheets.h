#pragma once

#include <cstddef>

namespace velmor {

// highlight.js stylesheets as rows, generated at build time by themes/ConvertHighlightCss.cmake
// (the definitions live in the build folder). One row per selector of a rule, in source order.
struct ThemeCssRule {
    const char* selector;   // class selectors only: ".hljs-title.class_", ".hljs-meta .hljs-string"
    const char* color;      // a colour as QColor reads it, or nullptr
    const char* background; // the same for the background
    signed char bold;       // 1 bold, 0 normal weight, -1 not set
    signed char italic;     // 1 italic, 0 upright, -1 not set
    signed char underline;  // 1 underlined, 0 not, -1 not set
};

struct ThemeCssSheet {
    const char* name; // the stylesheet's file name without ".css": "xcode", "atom-one-dark"
    const ThemeCssRule* rules;
    std::size_t count;
};

extern const ThemeCssSheet kThemeCssSheets[];
extern const std::size_t kThemeCssSheetCount;

} // namespace velmor
