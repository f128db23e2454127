#pragma once
// The attribute sets one split uses over and over (the body text, a paragraph, bold, italic
// and code inside them, list styles), made once per split and shared by every run that
// carries them, instead of being built and allocated again for every text node.
// Owned by one split on one thread.
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <vector>

namespace velmor {

class MarkdownRenderCache {
public:
    enum class Derivation { strong, emphasis, code };

    explicit MarkdownRenderCache(const MarkdownTextStyle& style);

    /// Body font and label colour.
    const SharedTextAttributes& base() const { return m_base; }
    /// `of` with its font made bold or italic, or replaced by the monospaced font.
    SharedTextAttributes derived(const SharedTextAttributes& of, Derivation derivation);
    /// `of` with this paragraph style.
    SharedTextAttributes withParagraphStyle(const SharedTextAttributes& of, const ParagraphStyle& style);

private:
    // Looked up linearly; a reply with very many distinct sets (one per link) starts over.
    static constexpr size_t kMaxEntries = 128;

    struct Derived {
        SharedTextAttributes from;
        Derivation derivation;
        SharedTextAttributes to;
    };
    struct Styled {
        SharedTextAttributes from;
        ParagraphStyle style;
        SharedTextAttributes to;
    };

    const MarkdownTextStyle& m_style;
    SharedTextAttributes m_base;
    std::vector<Derived> m_derived;
    std::vector<Styled> m_styled;
};

} // namespace velmor
