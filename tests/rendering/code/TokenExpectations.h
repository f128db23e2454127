#pragma once

#include "rendering/code/CodeLanguage.h"
#include "rendering/code/HighlightScope.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace velmor::testing {

// "fragment → scope" expectations over a snippet: the fragment's nth occurrence must lie inside
// one token of that scope (an empty scope: inside no token at all).
struct ScopeAt {
    const char* fragment;
    const char* scope;
    int occurrence = 0;
};

inline QString scopeCovering(const std::vector<HighlightToken>& tokens, qsizetype from, qsizetype to)
{
    for (const HighlightToken& token : tokens) {
        if (token.start <= from && token.start + token.length >= to)
            return highlightScopeName(token.scope);
        if (token.start < to && token.start + token.length > from)
            return QStringLiteral("<split: %1 at %2+%3>").arg(highlightScopeName(token.scope)).arg(token.start).arg(token.length);
    }
    return {};
}

inline void expectScopes(const QString& language, const QString& code, const std::vector<ScopeAt>& expectations)
{
    const CodeLanguage* lang = CodeLanguage::find(language);
    ASSERT_NE(lang, nullptr) << language.toStdString();
    const std::vector<HighlightToken> tokens = lang->tokenize(code);
    for (const ScopeAt& e : expectations) {
        const QString fragment = QString::fromUtf8(e.fragment);
        qsizetype at = -1;
        for (int k = 0; k <= e.occurrence; ++k)
            at = code.indexOf(fragment, at + 1);
        ASSERT_GE(at, 0) << "fragment not in snippet: " << e.fragment;
        EXPECT_EQ(scopeCovering(tokens, at, at + fragment.size()).toStdString(), std::string(e.scope))
            << language.toStdString() << ": '" << e.fragment << "' (occurrence " << e.occurrence << ")";
    }
}

// Sorted, non-empty, inside the text, not overlapping: what every scanner must give.
inline void expectWellFormed(const std::vector<HighlightToken>& tokens, qsizetype size)
{
    qsizetype end = 0;
    for (const HighlightToken& token : tokens) {
        ASSERT_GT(token.length, 0);
        ASSERT_GE(token.start, end);
        ASSERT_NE(token.scope, HighlightScope::None);
        end = token.start + token.length;
    }
    ASSERT_LE(end, size);
}

} // namespace velmor::testing
