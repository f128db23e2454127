#pragma once
// Renders the inline content of a parsed block into styled text for the message view: a
// stack of attributes makes nested emphasis, strong emphasis and links add up, bare web
// addresses become links, and formula placeholders become formula images (or their source
// when a formula cannot be drawn).
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <vector>

namespace velmor {

class InlineNSAttributedStringVisitor : public CmarkVisitor<AttributedText> {
public:
    InlineNSAttributedStringVisitor(const InlineFormulaTable& inlineLaTeX, const MarkdownRenderContext& context);

    /// The base attributes: body font and label colour.
    static TextAttributes baseAttributes(const MarkdownTextStyle& style);

    const TextAttributes& currentAttributes() const;
    const std::vector<TextAttributes>& attributeStack() const { return m_attributeStack; }

protected:
    void append(AttributedText& into, AttributedText&& piece) override { into.append(piece); }
    AttributedText visitTooDeep(CmarkNode node) override;

    AttributedText visitText(CmarkNode node) override;
    AttributedText visitCode(CmarkNode node) override;
    AttributedText visitStrong(CmarkNode node) override;
    AttributedText visitEmph(CmarkNode node) override;
    AttributedText visitLink(CmarkNode node) override;
    AttributedText visitImage(CmarkNode node) override;
    AttributedText visitLineBreak(CmarkNode node) override;
    AttributedText visitSoftBreak(CmarkNode node) override;

private:
    AttributedText withPushed(TextAttributes attributes, CmarkNode node);
    AttributedText linkifiedPiece(const QString& text) const;

    const InlineFormulaTable& m_inlineLaTeX;
    const MarkdownRenderContext& m_context;
    std::vector<TextAttributes> m_attributeStack;
};

} // namespace velmor
