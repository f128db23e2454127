#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace velmor {

// One highlight and its cache key: equal requests give the same highlighted text. The font size
// compares as a floating-point number (so +0 equals -0, and a NaN size equals nothing).
struct SyntaxHighlightRequest {
    QString code;                    // the source, exactly as it will be shown
    std::optional<QString> language; // absent: the highlighter decides
    QString theme;                   // the highlighter's theme name
    double fontSize = 0;             // point size of the monospaced code font

    friend bool operator==(const SyntaxHighlightRequest&, const SyntaxHighlightRequest&) = default;
};

size_t qHash(const SyntaxHighlightRequest& request, size_t seed = 0) noexcept;

struct SyntaxHighlightRequestHash {
    size_t operator()(const SyntaxHighlightRequest& request) const noexcept { return qHash(request); }
};

} // namespace velmor
