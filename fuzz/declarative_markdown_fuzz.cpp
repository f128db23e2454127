// Markdown from outside (assistant replies, documents) through the declarative splitter, the
// HTML fragment writer, the rich-text renderer and the way back to Markdown. Nothing may
// crash or recurse without bound, and the HTML may hold no markup but the writer's own.
#include "rendering/markdown/AttributedStringToMarkdown.h"
#include "rendering/markdown/MarkDownToHtml.h"
#include "rendering/markdown/MarkdownSplitter.h"
#include "rendering/markdown/MarkdownToAttributedString.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace velmor;

namespace {

void ensureApplication()
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "declarative_markdown_fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "declarative Markdown: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const MarkdownChunk& chunk : MarkdownSplitter::split(text, 300, true)) {
        if (chunk.kind() == MarkdownChunk::Kind::table)
            parseMarkdownTable(chunk.table().rawContent);
    }
    parseMarkdownTable(text);

    static const QRegularExpression ownTags(QStringLiteral(
        "</?(?:h[1-6]|p|ul|ol|li|pre|table|thead|tbody|tr|td|code(?: class=\"language-[^\"<>]*\")?)>|<hr/>|<br/>"));
    QString html = MarkDownToHtml::fromMarkdown(text);
    html.remove(ownTags);
    require(!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('>')), "markup that the writer did not make");

    QTextDocument document;
    MarkdownToAttributedString::fromMarkdown(text).toTextDocument(document);
    AttributedStringToMarkdown::convert(document);
    return 0;
}
