// The whole message-view split of an assistant reply (outside input): must not crash, hang
// or blow up, and the incremental splitter fed the reply in growing pieces must give exactly
// the chunks of a whole split at every step.
#include "rendering/markdown/IncrementalMarkdownSplitter.h"
#include "rendering/markdown/MarkdownSplitterMacNS.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace velmor;

namespace {

void ensureApplication()
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "markdown_split_fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const MarkdownRenderContext context; // no formula renderer: formulas show their source
    IncrementalMarkdownSplitter incremental(300, true, context);
    for (int step = 1; step <= 4; ++step) {
        const QString prefix = text.left(text.size() * step / 4);
        if (incremental.update(prefix) != MarkdownSplitterMacNS::split(prefix, 300, true, context))
            std::abort();
    }
    MarkdownSplitterMacNS::split(text, std::nullopt, false, context);
    return 0;
}
