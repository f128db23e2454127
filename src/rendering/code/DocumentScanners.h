#pragma once

#include "rendering/code/TokenSink.h"

#include <QStringView>

namespace velmor {

// Scanners for the languages that are not statement-and-expression code, each linear in the
// length of the text. The code languages go through scanCode (CodeScanner.h).

// XML and HTML: tags, attributes, comments, declarations, entities; <script> and <style> bodies
// are scanned as JavaScript and CSS.
void scanMarkup(QStringView text, TokenSink& sink);

// CSS, SCSS and Less: selectors, properties, values, at-rules.
void scanStyleSheet(QStringView text, TokenSink& sink);

// Markdown: headings, quotes, list bullets, code spans and fences, emphasis, links.
void scanMarkdown(QStringView text, TokenSink& sink);

// Unified and context diffs.
void scanDiff(QStringView text, TokenSink& sink);

// YAML: keys, scalars, anchors, tags, block scalars, comments.
void scanYaml(QStringView text, TokenSink& sink);

// INI and TOML: sections, keys, values (multi-line strings and arrays included).
void scanIni(QStringView text, TokenSink& sink);

// LaTeX: control sequences, math, environments, comments.
void scanLatex(QStringView text, TokenSink& sink);

} // namespace velmor
