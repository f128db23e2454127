#include "rendering/markdown/MarkdownRenderCache.h"

#include "rendering/markdown/InlineNSAttributedStringVisitor.h"

namespace velmor {

MarkdownRenderCache::MarkdownRenderCache(const MarkdownTextStyle& style)
    : m_style(style), m_base(InlineNSAttributedStringVisitor::baseAttributes(style))
{
}

SharedTextAttributes MarkdownRenderCache::derived(const SharedTextAttributes& of, Derivation derivation)
{
    for (const Derived& entry : m_derived)
        if (entry.from.isSameObject(of) && entry.derivation == derivation)
            return entry.to;
    if (m_derived.size() >= kMaxEntries)
        m_derived.clear();
    TextAttributes attributes = *of;
    QFont font = attributes.font.value_or(m_style.bodyFont);
    switch (derivation) {
    case Derivation::strong: font.setBold(true); break;
    case Derivation::emphasis: font.setItalic(true); break;
    case Derivation::code: font = m_style.monospaceFont; break;
    }
    attributes.font = font;
    m_derived.push_back({of, derivation, SharedTextAttributes(std::move(attributes))});
    return m_derived.back().to;
}

SharedTextAttributes MarkdownRenderCache::withParagraphStyle(const SharedTextAttributes& of, const ParagraphStyle& style)
{
    for (const Styled& entry : m_styled)
        if (entry.from.isSameObject(of) && entry.style == style)
            return entry.to;
    if (m_styled.size() >= kMaxEntries)
        m_styled.clear();
    TextAttributes attributes = *of;
    attributes.paragraphStyle = style;
    m_styled.push_back({of, style, SharedTextAttributes(std::move(attributes))});
    return m_styled.back().to;
}

} // namespace velmor
