#pragma once

#include "rendering/code/CodeSyntaxHighlighter.h"
#include "rendering/code/HighlightScope.h"
#include "rendering/code/TokenSink.h"

#include <QTextCharFormat>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmor {

class CodeLanguage;
class HighlightTheme;

// The highlighter of this program: the languages of CodeLanguage, the themes of HighlightTheme.
// Not thread-safe: one caller at a time (the highlight service runs it on its serial executor).
class RuleBasedHighlighter final : public CodeSyntaxHighlighter {
public:
    // Starts with the "xcode" theme (or the first compiled-in one) and the given font; nullptr
    // when no theme was compiled in.
    static std::unique_ptr<RuleBasedHighlighter> create(const QFont& codeFont);

    bool setTheme(const QString& name) override;
    void setCodeFont(const QFont& font) override;
    // Without a language, the language is guessed from the code; code that fits none is plain
    // text in the theme's colours. A named language that is unknown gives nothing.
    std::optional<HighlightedText> highlight(const QString& code, const std::optional<QString>& language) override;

    const HighlightTheme& theme() const { return *m_theme; }
    QFont codeFont() const { return m_font; }

private:
    RuleBasedHighlighter(const HighlightTheme& theme, const QFont& font);

    // Formats by scope for one language (index 0, the None scope, is the text format).
    using Formats = std::array<QTextCharFormat, kHighlightScopeCount>;
    const Formats& formatsFor(const CodeLanguage& language);

    // Tokens of the last block; at most this many are kept between calls.
    static constexpr size_t kKeptTokens = 1 << 16;

    const HighlightTheme* m_theme;
    QFont m_font;
    std::unordered_map<const CodeLanguage*, Formats> m_formats;
    std::vector<HighlightToken> m_tokens;
};

} // namespace velmor
