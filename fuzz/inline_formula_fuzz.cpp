// Inline formula protection and restoration: putting the sources back into the protected
// text gives the input exactly, every placeholder stands in the text once, and the
// splitter's one-pass preparation gives the same text as the separate passes.
#include "rendering/markdown/MarkdownSplitInternals.h"
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <cstdint>
#include <cstdlib>

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ProtectedMarkdown result = MarkdownSplitterMacNS::protectInlineFormulas(text);
    if (MarkdownSplitterMacNS::restoreFormulaSources(result.text, result.formulas) != text)
        std::abort();
    for (auto it = result.formulas.cbegin(); it != result.formulas.cend(); ++it) {
        if (text.contains(it.key()) || result.text.count(it.key()) != 1 || it.value().isEmpty())
            std::abort();
    }
    // The splitter's one-pass preparation must equal protection followed by the dash pass.
    const QList<QStringView> lines = markdown_detail::splitLines(text);
    const markdown_detail::PreparedRun run = markdown_detail::prepareMarkdownRun(lines, 0, lines.size() - 1);
    if (run.text != MarkdownSplitterMacNS::normalizeDashLines(result.text) || run.formulas != result.formulas)
        std::abort();
    return 0;
}
