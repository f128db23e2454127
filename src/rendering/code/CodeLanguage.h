#pragma once

#include "rendering/code/TokenSink.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

namespace velmor {

struct LanguageRules;

// A language the highlighter knows, by its highlight.js name ("cpp", "python") and aliases
// ("c++", "py"). Each is scanned either by the table-driven code scanner with its own rules or
// by a scanner of its own (markup, stylesheets, Markdown, data formats).
class CodeLanguage {
public:
    using Scanner = void (*)(QStringView text, TokenSink& sink);

    constexpr CodeLanguage(const char* name, const char* aliases, const LanguageRules* rules, Scanner scanner)
        : m_name(name), m_aliases(aliases), m_rules(rules), m_scanner(scanner)
    {
    }

    QString name() const { return QString::fromLatin1(m_name); }
    QStringList aliases() const;

    void scan(QStringView text, TokenSink& sink) const;
    std::vector<HighlightToken> tokenize(QStringView text) const;

    // By name or alias, ignoring case and surrounding spaces; nullptr when unknown.
    static const CodeLanguage* find(QStringView nameOrAlias);
    // A guess from the code itself, for code without a language name; nullptr when nothing fits.
    static const CodeLanguage* detect(QStringView code);
    static std::span<const CodeLanguage> all();

private:
    const char* m_name;
    const char* m_aliases; // space-separated
    const LanguageRules* m_rules;
    Scanner m_scanner;
};

} // namespace velmor
