#include "rendering/code/RuleBasedHighlighter.h"

#include "rendering/code/CodeLanguage.h"
#include "rendering/code/HighlightTheme.h"

#include <QScopeGuard>

namespace velmor {

std::unique_ptr<RuleBasedHighlighter> RuleBasedHighlighter::create(const QFont& codeFont)
{
    const HighlightTheme* theme = HighlightTheme::named(u"xcode");
    if (!theme) {
        const QStringList names = HighlightTheme::names();
        if (names.isEmpty())
            return nullptr;
        theme = HighlightTheme::named(names.first());
    }
    return std::unique_ptr<RuleBasedHighlighter>(new RuleBasedHighlighter(*theme, codeFont));
}

RuleBasedHighlighter::RuleBasedHighlighter(const HighlightTheme& theme, const QFont& font)
    : m_theme(&theme), m_font(font)
{
}

bool RuleBasedHighlighter::setTheme(const QString& name)
{
    const HighlightTheme* theme = HighlightTheme::named(name);
    if (!theme)
        return false;
    if (theme != m_theme) {
        m_theme = theme;
        m_formats.clear();
    }
    return true;
}

void RuleBasedHighlighter::setCodeFont(const QFont& font)
{
    m_font = font;
    m_formats.clear();
}

const RuleBasedHighlighter::Formats& RuleBasedHighlighter::formatsFor(const CodeLanguage& language)
{
    auto it = m_formats.find(&language);
    if (it != m_formats.end())
        return it->second;
    Formats formats;
    const QString languageName = language.name();
    for (int k = 0; k < kHighlightScopeCount; ++k) {
        const HighlightStyle style = m_theme->style(static_cast<HighlightScope>(k), languageName);
        QFont font = m_font;
        if (style.bold)
            font.setBold(*style.bold);
        if (style.italic)
            font.setItalic(*style.italic);
        if (style.underline)
            font.setUnderline(*style.underline);
        QTextCharFormat& format = formats[size_t(k)];
        format.setFont(font);
        format.setForeground(style.color.value_or(m_theme->foreground()));
        if (style.background)
            format.setBackground(*style.background);
    }
    return m_formats.emplace(&language, std::move(formats)).first->second;
}

std::optional<HighlightedText> RuleBasedHighlighter::highlight(const QString& code, const std::optional<QString>& language)
{
    const CodeLanguage* lang = nullptr;
    if (language) {
        lang = CodeLanguage::find(*language);
        if (!lang)
            return std::nullopt;
    } else {
        lang = CodeLanguage::detect(code);
        if (!lang)
            lang = CodeLanguage::find(u"plaintext");
    }
    const Formats& formats = formatsFor(*lang);
    // The token list is kept from call to call: allocating and freeing it every time costs
    // the allocator a trip to the system for a block of any size. A huge block's list is
    // let go afterwards.
    std::vector<HighlightToken>& tokens = m_tokens;
    tokens.clear();
    TokenSink sink(tokens);
    lang->scan(code, sink);
    const auto releaseHuge = qScopeGuard([&tokens] {
        if (tokens.capacity() > kKeptTokens)
            std::vector<HighlightToken>().swap(tokens);
    });

    HighlightedText result{code, {}};
    result.formats.reserve(qsizetype(tokens.size() * 2 + 1));
    // Built in place by copying the shared format: each run costs one reference on it. (A
    // default-constructed range assigned afterwards pays for a format of its own first.)
    auto addRun = [&result](qsizetype start, qsizetype length, const QTextCharFormat& format) {
#if defined(__clang__) && __clang_major__ < 16
        // Older clang cannot emplace an aggregate; the copy it costs instead only matters there.
        result.formats.append(QTextLayout::FormatRange{int(start), int(length), format});
#else
        result.formats.emplaceBack(int(start), int(length), format);
#endif
    };
    const QTextCharFormat& plain = formats[0];
    qsizetype position = 0;
    for (const HighlightToken& token : tokens) {
        if (token.start > position)
            addRun(position, token.start - position, plain);
        addRun(token.start, token.length, formats[size_t(token.scope)]);
        position = token.start + token.length;
    }
    if (position < code.size())
        addRun(position, code.size() - position, plain);
    return result;
}

} // namespace velmor
