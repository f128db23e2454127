#pragma once
// Test helpers for the Markdown splitter: a fast deterministic formula renderer and a text
// description of chunks, used for golden snapshots and for comparing two splits.
#include "rendering/markdown/FormulaRendering.h"
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <QHash>

#include <ostream>

#include <vector>

namespace velmor::markdowntest {

/// Images sized from the formula's length; formulas holding "\bad" cannot be drawn.
/// Results are cached, so the same formula gives the same image object.
class FakeFormulaRendering : public FormulaRendering {
public:
    std::shared_ptr<const FormulaImage> renderBlock(const QString& blockText, std::optional<qreal> availableWidth,
                                                    const FormulaStyle& style) override;
    std::shared_ptr<const FormulaImage> renderInline(const QString& source, const FormulaStyle& style) override;

    int typesetCount = 0;
    QStringList requests;

private:
    std::shared_ptr<const FormulaImage> make(const QString& key, const QString& formula, qreal height);
    QHash<QString, std::shared_ptr<const FormulaImage>> m_cache;
};

/// "{b}bold{/} plain {link=http://a}a{/}" for a styled text, one line per paragraph, each
/// paragraph prefixed by its style ("¶ls6 ps20").
QString describe(const AttributedText& text, const MarkdownTextStyle& style);
QString describe(const std::vector<MarkdownChunkMacNS>& chunks, const MarkdownTextStyle& style);

/// A fixed style so descriptions do not depend on the platform's palette.
MarkdownTextStyle testStyle();

} // namespace velmor::markdowntest

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
