#pragma once
// Whether a message is heavy enough that its bubble drops animations (hover, unfolding,
// suggestion chips, content updates). Lengths are user-perceived characters.
#include <QString>

namespace velmor {

struct HeavyMessageContent {
    static constexpr qsizetype kCharacterLimit = 8000;
    static constexpr qsizetype kLineLimit = 180;
    static constexpr int kSuggestionLimit = 4;
    static constexpr qsizetype kLongWithSuggestions = 3000;

    /// 0 for the empty text; otherwise 1 + lone line feeds (CR LF is one character that is
    /// not a line feed), less 1 when the text ends with one, never below 1.
    static qsizetype countLines(const QString& text);
    static bool isHeavyMessageContent(const QString& text, int suggestionCount);
    /// Extended grapheme clusters, counting stops at `limit`.
    static qsizetype characterCount(const QString& text, qsizetype limit);
    /// Trimmed of tab, Zs, U+000A–U+000D, U+0085, U+2028, U+2029.
    static QString trimmedOfWhitespaceAndNewlines(const QString& text);
};

inline qsizetype countLines(const QString& text) { return HeavyMessageContent::countLines(text); }
inline bool isHeavyMessageContent(const QString& text, int suggestionCount)
{
    return HeavyMessageContent::isHeavyMessageContent(text, suggestionCount);
}

} // namespace velmor
