#include "rendering/code/DocumentScanners.h"
#include "rendering/code/ScanText.h"

#include <array>

namespace velmor {

namespace {

using namespace scan;

class MarkdownScanner {
public:
    MarkdownScanner(QStringView text, TokenSink& sink) : s(text), n(text.size()), out(sink) {}

    void run()
    {
        qsizetype line = 0;
        while (line < n) {
            const qsizetype end = lineEnd(s, line);
            scanLine(line, end);
            line = end < n ? end + 1 : n;
        }
    }

private:
    QStringView s;
    qsizetype n;
    TokenSink& out;

    bool inFence = false;
    char16_t fenceChar = 0;
    qsizetype fenceLength = 0;
    bool setextNext = false; // this line underlines the previous one, already a section

    char16_t at(qsizetype pos) const { return pos < n ? s[pos].unicode() : u'\0'; }

    qsizetype runLength(qsizetype pos, char16_t ch, qsizetype limit) const
    {
        qsizetype k = pos;
        while (k < limit && s[k] == ch)
            ++k;
        return k - pos;
    }

    bool isBlank(qsizetype from, qsizetype to) const { return skipSpaces(s, from) >= to; }

    // A line of only '=' or only '-' (two or more), spaces allowed around.
    bool isSetextUnderline(qsizetype from, qsizetype to) const
    {
        const qsizetype t = skipSpaces(s, from);
        if (t >= to || (s[t] != u'=' && s[t] != u'-'))
            return false;
        const qsizetype run = runLength(t, s[t].unicode(), to);
        return run >= 2 && skipSpaces(s, t + run) >= to;
    }

    void scanLine(qsizetype from, qsizetype to)
    {
        // Block tokens take the line feed too, so that a fence or a setext heading is one token.
        const qsizetype withBreak = to < n ? to + 1 : to;
        if (setextNext) {
            setextNext = false;
            out.add(from, to, HighlightScope::Section);
            return;
        }
        const qsizetype t = skipSpaces(s, from);
        if (inFence) {
            out.add(from, withBreak, HighlightScope::Code);
            if (t < to && s[t] == fenceChar && runLength(t, fenceChar, to) >= fenceLength
                && skipSpaces(s, t + runLength(t, fenceChar, to)) >= to)
                inFence = false;
            return;
        }
        if (t >= to)
            return;
        const char16_t first = s[t].unicode();
        if ((first == u'`' || first == u'~') && t - from < 4 && runLength(t, first, to) >= 3) {
            inFence = true;
            fenceChar = first;
            fenceLength = runLength(t, first, to);
            out.add(from, withBreak, HighlightScope::Code);
            return;
        }
        if (t - from >= 4 || (t > from && s[from] == u'\t')) {
            out.add(from, to, HighlightScope::Code);
            return;
        }
        if (first == u'#') {
            const qsizetype hashes = runLength(t, u'#', to);
            if (hashes <= 6 && (t + hashes == to || isSpace(s[t + hashes].unicode()))) {
                out.add(t, to, HighlightScope::Section);
                return;
            }
        }
        if (first == u'>') {
            out.add(t, to, HighlightScope::Quote);
            return;
        }
        const qsizetype next = to < n ? to + 1 : n;
        if (next < n && !isSetextUnderline(from, to)) {
            const qsizetype nextEnd = lineEnd(s, next);
            if (isSetextUnderline(next, nextEnd)) {
                out.add(t, withBreak, HighlightScope::Section);
                setextNext = true;
                return;
            }
        }
        qsizetype body = t;
        if ((first == u'-' || first == u'*' || first == u'+') && (t + 1 == to || isSpace(at(t + 1)))) {
            out.add(t, t + 1, HighlightScope::Bullet);
            body = t + 1;
        } else if (isDigit(first)) {
            qsizetype k = t;
            while (k < to && k - t < 9 && isDigit(s[k].unicode()))
                ++k;
            if ((at(k) == u'.' || at(k) == u')') && k < to && (k + 1 == to || isSpace(at(k + 1)))) {
                out.add(t, k + 1, HighlightScope::Bullet);
                body = k + 1;
            }
        }
        scanInline(body, to);
    }

    // Code spans, emphasis and links within one line. A marker whose closer is not on the line
    // stays literal, and the search is not repeated for the same marker kind on that line.
    void scanInline(qsizetype from, qsizetype to)
    {
        std::array<qsizetype, 16> noCodeCloserBefore{}; // by backtick run length
        qsizetype noStarCloserBefore[2] = {0, 0};       // single and double '*'
        qsizetype noUnderscoreCloserBefore[2] = {0, 0};
        qsizetype noBracketCloserBefore = 0;
        qsizetype noParenCloserBefore = 0;
        qsizetype k = from;
        while (k < to) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\\') {
                k += 2;
                continue;
            }
            if (ch == u'`') {
                const qsizetype run = runLength(k, u'`', to);
                const size_t slot = size_t(std::min<qsizetype>(run, 15));
                if (k >= noCodeCloserBefore[slot]) {
                    qsizetype c = k + run;
                    while (c < to) {
                        if (s[c] == u'`') {
                            const qsizetype closeRun = runLength(c, u'`', to);
                            if (closeRun == run)
                                break;
                            c += closeRun;
                        } else {
                            ++c;
                        }
                    }
                    if (c < to) {
                        out.add(k, c + run, HighlightScope::Code);
                        k = c + run;
                        continue;
                    }
                    noCodeCloserBefore[slot] = to;
                }
                k += run;
                continue;
            }
            if (ch == u'*' || ch == u'_') {
                // Only whether the run is one or more markers matters here; a long run is
                // measured in full only when it is skipped.
                const int strong = runLength(k, ch, std::min(to, k + 2)) >= 2 ? 1 : 0;
                const qsizetype width = strong ? 2 : 1;
                qsizetype* noCloser = ch == u'*' ? noStarCloserBefore : noUnderscoreCloserBefore;
                const bool wordStart = ch == u'*' || k == from || !isIdentChar(s[k - 1].unicode());
                if (wordStart && k >= noCloser[strong] && k + width < to && !isSpace(s[k + width].unicode())) {
                    qsizetype c = k + width;
                    while (c < to) {
                        if (s[c] == ch && runLength(c, ch, std::min(to, c + width)) >= width && !isSpace(s[c - 1].unicode()))
                            break;
                        c += s[c] == u'\\' ? 2 : 1;
                    }
                    if (c < to) {
                        out.add(k, c + width, strong ? HighlightScope::Strong : HighlightScope::Emphasis);
                        k = c + width;
                        continue;
                    }
                    noCloser[strong] = to;
                }
                k += runLength(k, ch, to);
                continue;
            }
            if ((ch == u'[' || (ch == u'!' && at(k + 1) == u'[')) && k >= noBracketCloserBefore) {
                const qsizetype open = ch == u'!' ? k + 1 : k;
                qsizetype close = open + 1;
                while (close < to && s[close] != u']')
                    close += s[close] == u'\\' ? 2 : 1;
                if (close >= to) {
                    noBracketCloserBefore = to;
                    k = open + 1;
                    continue;
                }
                const char16_t after = at(close + 1);
                if ((after == u'(' && close + 2 >= noParenCloserBefore) || after == u'[') {
                    const char16_t endChar = after == u'(' ? u')' : u']';
                    qsizetype e = close + 2;
                    while (e < to && s[e] != endChar)
                        ++e;
                    if (e < to) {
                        out.add(k, close + 1, HighlightScope::String);
                        out.add(close + 2, e, after == u'(' ? HighlightScope::Link : HighlightScope::Symbol);
                        k = e + 1;
                        continue;
                    }
                    if (after == u'(')
                        noParenCloserBefore = to;
                }
                // Every opener up to this ']' would find the same one and fail the same way.
                noBracketCloserBefore = close + 1;
                k = open + 1;
                continue;
            }
            if (ch == u'<' && (startsWithAt(s, k + 1, "http://") || startsWithAt(s, k + 1, "https://") || startsWithAt(s, k + 1, "mailto:"))) {
                qsizetype e = k + 1;
                while (e < to && s[e] != u'>' && s[e] != u'<' && !isSpace(s[e].unicode()))
                    ++e;
                if (e < to && s[e] == u'>') {
                    out.add(k + 1, e, HighlightScope::Link);
                    k = e + 1;
                    continue;
                }
            }
            ++k;
        }
    }
};

} // namespace

void scanMarkdown(QStringView text, TokenSink& sink)
{
    MarkdownScanner(text, sink).run();
}

} // namespace velmor
