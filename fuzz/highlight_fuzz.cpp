// Code in assistant replies is outside input, and so is the language name on its fence. The
// first byte picks the language (or none, so the guess runs too) and the theme; the rest is the
// code. Every scanner must give sorted, non-overlapping tokens inside the text that never split a
// surrogate pair, and the highlighter formats that cover the text exactly.
#include "rendering/code/CodeLanguage.h"
#include "rendering/code/HighlightedText.h"
#include "rendering/code/RuleBasedHighlighter.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace velmor;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

RuleBasedHighlighter& highlighter()
{
    static int argc = 1;
    static char name[] = "highlight_fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    static std::unique_ptr<RuleBasedHighlighter> instance = RuleBasedHighlighter::create(QFont());
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RuleBasedHighlighter& h = highlighter();
    const auto languages = CodeLanguage::all();
    const size_t choice = size > 0 ? data[0] : 0;
    const size_t pick = choice % (languages.size() + 1); // the last choice: no language
    h.setTheme(choice / (languages.size() + 1) % 2 ? QStringLiteral("atom-one-dark") : QStringLiteral("xcode"));
    const QString code = size > 1 ? QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)) : QString();

    const CodeLanguage* language = pick < languages.size() ? &languages[pick] : nullptr;
    if (language) {
        qsizetype end = 0;
        for (const HighlightToken& token : language->tokenize(code)) {
            check(token.length > 0 && token.start >= end && token.scope != HighlightScope::None);
            end = token.start + token.length;
            check(end <= code.size());
            check(!code[token.start].isLowSurrogate());
            check(end == code.size() || !code[end].isLowSurrogate());
        }
    }

    const auto result = h.highlight(code, language ? std::optional<QString>(language->name()) : std::nullopt);
    check(result.has_value() && result->text == code);
    qsizetype covered = 0;
    for (const QTextLayout::FormatRange& range : result->formats) {
        check(range.start == covered && range.length > 0);
        covered += range.length;
    }
    check(covered == code.size());

    // Cutting lines out again, as the line-diff view does, stays inside the text.
    if (size > 2) {
        const qsizetype from = data[1] % (code.size() + 1);
        const HighlightedText part = result->mid(from, data[size - 1]);
        check(part.text == code.mid(from, data[size - 1]));
        for (const QTextLayout::FormatRange& range : part.formats)
            check(range.start >= 0 && range.length > 0 && range.start + range.length <= part.text.size());
    }
    return 0;
}
