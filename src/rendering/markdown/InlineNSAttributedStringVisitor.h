#pragma once
// Renders the inline content of a parsed block into styled text for the message view: a
// stack of attributes makes nested emphasis, strong emphasis and links add up, bare web
// addresses become links, and formula placeholders become formula images (or their source
// when a formula cannot be drawn).
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <QVarLengthArray>

namespace velmor {

class InlineNSAttributedStringVisitor : public CmarkVisitor<void> {
public:
    InlineNSAttributedStringVisitor(const InlineFormulaTable& inlineLaTeX, const MarkdownRenderContext& context);
    /// A visitor whose bottom attributes are `base` (for example the base attributes with the
    /// paragraph style the rendered block will carry).
    InlineNSAttributedStringVisitor(const InlineFormulaTable& inlineLaTeX, const MarkdownRenderContext& context,
                                    SharedTextAttributes base);

    /// The rendering of `node`'s inline content (the visitor renders into one text rather
    /// than building and joining a text per node).
    AttributedText render(CmarkNode node);
    /// The same appended to `out` (equal runs at the seam merge, as when appending the
    /// rendering), without a text of its own to build and copy.
    void renderAppending(CmarkNode node, AttributedText& out);

    /// The base attributes: body font and label colour.
    static TextAttributes baseAttributes(const MarkdownTextStyle& style);

    const TextAttributes& currentAttributes() const;

protected:
    void visitTooDeep(CmarkNode node) override;

    void visitText(CmarkNode node) override;
    void visitCode(CmarkNode node) override;
    void visitStrong(CmarkNode node) override;
    void visitEmph(CmarkNode node) override;
    void visitLink(CmarkNode node) override;
    void visitImage(CmarkNode node) override;
    void visitLineBreak(CmarkNode node) override;
    void visitSoftBreak(CmarkNode node) override;

private:
    void withPushed(SharedTextAttributes attributes, CmarkNode node);
    void appendLinkified(QStringView text);

    const InlineFormulaTable& m_inlineLaTeX;
    const MarkdownRenderContext& m_context;
    QVarLengthArray<SharedTextAttributes, 8> m_attributeStack;
    AttributedText m_out;
};

} // namespace velmor
