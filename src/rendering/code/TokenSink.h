#pragma once

#include "rendering/code/HighlightScope.h"

#include <QtGlobal>

#include <vector>

namespace velmor {

// One highlighted range of the source, in UTF-16 units.
struct HighlightToken {
    qsizetype start = 0;
    qsizetype length = 0;
    HighlightScope scope = HighlightScope::None;

    friend bool operator==(const HighlightToken&, const HighlightToken&) = default;
};

// Where scanners put their tokens. Tokens come out sorted, non-overlapping and non-empty whatever
// a scanner does: a token that would overlap the previous one is cut to start after it, and a
// token that continues the previous one in the same scope extends it.
class TokenSink {
public:
    explicit TokenSink(std::vector<HighlightToken>& tokens, qsizetype offset = 0)
        : m_tokens(tokens), m_offset(offset)
    {
    }

    // Adds [start, end) of the scanned view (offset added). None scopes and empty ranges are dropped.
    void add(qsizetype start, qsizetype end, HighlightScope scope)
    {
        if (scope == HighlightScope::None)
            return;
        start += m_offset;
        end += m_offset;
        if (!m_tokens.empty()) {
            HighlightToken& last = m_tokens.back();
            const qsizetype lastEnd = last.start + last.length;
            if (start < lastEnd)
                start = lastEnd;
            if (end <= start)
                return;
            if (start == lastEnd && last.scope == scope) {
                last.length = end - last.start;
                return;
            }
        }
        if (end <= start)
            return;
        m_tokens.push_back({start, end - start, scope});
    }

    // A sink for a scanner that runs over a sub-view starting at `offset` of this one's view.
    TokenSink at(qsizetype offset) const { return TokenSink(m_tokens, m_offset + offset); }

private:
    std::vector<HighlightToken>& m_tokens;
    qsizetype m_offset;
};

} // namespace velmor
