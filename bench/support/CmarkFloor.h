#pragma once

// The floor every Markdown benchmark measures against: cmark-gfm parsing the text with the
// table, strikethrough and task-list extensions attached, the way the splitter's parse does.
#include <QByteArray>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace velmor::bench {

inline void cmarkParse(const QByteArray& utf8)
{
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_SMART);
    for (const char* name : {"table", "strikethrough", "tasklist"})
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* document = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(document);
    cmark_node_free(document);
    cmark_parser_free(parser);
}

} // namespace velmor::bench
