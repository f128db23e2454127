#include "rendering/code/DocumentScanners.h"
#include "rendering/code/ScanText.h"

namespace velmor {

namespace {

using namespace scan;

// A plain scalar spelled as a number: 42, -1.5e3, 0x1F, 1_000, 1979-05-27, 07:32:00.
bool looksNumeric(QStringView word)
{
    if (word.isEmpty())
        return false;
    qsizetype k = (word[0] == u'-' || word[0] == u'+') ? 1 : 0;
    if (k >= word.size() || !(isDigit(word[k].unicode()) || (word[k] == u'.' && k + 1 < word.size() && isDigit(word[k + 1].unicode()))))
        return false;
    for (; k < word.size(); ++k) {
        const char16_t c = word[k].unicode();
        if (!(isHexDigit(c) || c == u'.' || c == u'_' || c == u'-' || c == u'+' || c == u':' || c == u'x' || c == u'o'
              || c == u'T' || c == u'Z' || c == u'e' || c == u'E'))
            return false;
    }
    return true;
}

bool isYamlLiteral(QStringView word)
{
    static constexpr std::string_view kWords[] = {"true", "false", "yes", "no", "on", "off", "null", "~"};
    for (std::string_view w : kWords)
        if (word.size() == qsizetype(w.size()) && startsWithAtNoCase(word, 0, w))
            return true;
    return false;
}

// A quoted string from `pos` (at its quote) to its closing quote, or to the line's end when it
// does not close there. Double quotes take backslash escapes; a doubled quote stands for itself.
qsizetype quotedEnd(QStringView s, qsizetype pos, qsizetype limit)
{
    const char16_t quote = s[pos].unicode();
    qsizetype k = pos + 1;
    while (k < limit) {
        const char16_t c = s[k].unicode();
        if (c == u'\\' && quote == u'"') {
            k += 2;
            continue;
        }
        if (c == quote) {
            if (k + 1 < limit && s[k + 1] == quote && quote == u'\'') {
                k += 2;
                continue;
            }
            return k + 1;
        }
        ++k;
    }
    return std::min(k, limit);
}

// ---- YAML ----

class YamlScanner {
public:
    YamlScanner(QStringView text, TokenSink& sink) : s(text), n(text.size()), out(sink) {}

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
    qsizetype blockScalarIndent = -1; // lines indented deeper than this belong to a | or > scalar

    void scanLine(qsizetype from, qsizetype to)
    {
        const qsizetype t = skipSpaces(s, from);
        if (blockScalarIndent >= 0) {
            if (t >= to || t - from > blockScalarIndent) {
                out.add(from, to, HighlightScope::String);
                return;
            }
            blockScalarIndent = -1;
        }
        if (t >= to)
            return;
        if (s[t] == u'#') {
            out.add(t, to, HighlightScope::Comment);
            return;
        }
        if (t == from && (startsWithAt(s, t, "---") || startsWithAt(s, t, "...")) && (t + 3 == to || isSpace(s[t + 3].unicode()))) {
            out.add(t, t + 3, HighlightScope::Meta);
            scanValue(t + 3, to, t - from);
            return;
        }
        qsizetype k = t;
        while (k < to && s[k] == u'-' && (k + 1 == to || isSpace(s[k + 1].unicode()))) {
            out.add(k, k + 1, HighlightScope::Bullet);
            k = skipSpaces(s, k + 1);
        }
        // key: value, the key plain or quoted
        qsizetype keyEnd = -1;
        if (k < to && (s[k] == u'"' || s[k] == u'\'')) {
            const qsizetype q = quotedEnd(s, k, to);
            const qsizetype after = skipSpaces(s, q);
            if (after < to && s[after] == u':' && (after + 1 == to || isSpace(s[after + 1].unicode())))
                keyEnd = q;
        } else {
            for (qsizetype c = k; c < to; ++c) {
                const char16_t ch = s[c].unicode();
                if (ch == u':' && (c + 1 == to || isSpace(s[c + 1].unicode()))) {
                    keyEnd = c;
                    break;
                }
                if ((ch == u'#' && c > k && isSpace(s[c - 1].unicode())) || ch == u'{' || ch == u'[' || ch == u'"' || ch == u'\'')
                    break;
            }
        }
        if (keyEnd > k) {
            out.add(k, keyEnd, HighlightScope::Attr);
            k = skipSpaces(s, keyEnd) + 1;
        }
        scanValue(k, to, t - from);
    }

    void scanValue(qsizetype from, qsizetype to, qsizetype indent)
    {
        qsizetype k = skipSpaces(s, from);
        while (k < to) {
            const char16_t ch = s[k].unicode();
            if (isSpace(ch) || ch == u',' || ch == u'[' || ch == u']' || ch == u'{' || ch == u'}' || ch == u':') {
                ++k;
                continue;
            }
            if (ch == u'#' && (k == from || isSpace(s[k - 1].unicode()))) {
                out.add(k, to, HighlightScope::Comment);
                return;
            }
            if (ch == u'"' || ch == u'\'') {
                const qsizetype e = quotedEnd(s, k, to);
                out.add(k, e, HighlightScope::String);
                k = e;
                continue;
            }
            if (ch == u'|' || ch == u'>') {
                qsizetype e = k + 1;
                while (e < to && (s[e] == u'+' || s[e] == u'-' || isDigit(s[e].unicode())))
                    ++e;
                const qsizetype rest = skipSpaces(s, e);
                if (rest >= to || s[rest] == u'#') {
                    out.add(k, e, HighlightScope::Meta);
                    blockScalarIndent = indent;
                    if (rest < to)
                        out.add(rest, to, HighlightScope::Comment);
                    return;
                }
            }
            qsizetype e = k;
            while (e < to && !isSpace(s[e].unicode()) && s[e] != u',' && s[e] != u']' && s[e] != u'}')
                ++e;
            const QStringView word = s.mid(k, e - k);
            if (ch == u'&' || ch == u'*' || ch == u'!')
                out.add(k, e, HighlightScope::Type); // anchors, aliases and tags
            else if (isYamlLiteral(word))
                out.add(k, e, HighlightScope::Literal);
            else if (looksNumeric(word))
                out.add(k, e, HighlightScope::Number);
            k = e;
        }
    }
};

// ---- INI and TOML ----

class IniScanner {
public:
    IniScanner(QStringView text, TokenSink& sink) : s(text), n(text.size()), out(sink) {}

    void run()
    {
        qsizetype line = 0;
        while (line < n) {
            const qsizetype end = lineEnd(s, line);
            line = scanLine(line, end);
        }
    }

private:
    QStringView s;
    qsizetype n;
    TokenSink& out;

    // Returns where the next line starts (a multi-line string may end on a later line).
    qsizetype scanLine(qsizetype from, qsizetype to)
    {
        const qsizetype t = skipSpaces(s, from);
        const qsizetype next = to < n ? to + 1 : n;
        if (t >= to)
            return next;
        const char16_t first = s[t].unicode();
        if (first == u'#' || first == u';') {
            out.add(t, to, HighlightScope::Comment);
            return next;
        }
        if (first == u'[') {
            qsizetype e = t;
            while (e < to && s[e] != u'#' && !(s[e] == u']' && (e + 1 >= to || s[e + 1] != u']')))
                ++e;
            e = (e < to && s[e] == u']') ? e + 1 : e;
            out.add(t, e, HighlightScope::Section);
            return scanValues(e, next);
        }
        // key = value (key: value in some INI dialects); quoted and dotted keys allowed
        qsizetype e = t;
        while (e < to && s[e] != u'=' && s[e] != u'#' && s[e] != u';') {
            if (s[e] == u'"' || s[e] == u'\'')
                e = quotedEnd(s, e, to);
            else
                ++e;
        }
        if (e < to && s[e] == u'=') {
            qsizetype keyEnd = e;
            while (keyEnd > t && isSpace(s[keyEnd - 1].unicode()))
                --keyEnd;
            out.add(t, keyEnd, HighlightScope::Attr);
            return scanValues(e + 1, next);
        }
        return scanValues(t, next);
    }

    // Values up to the end of the line, or past it for a multi-line string.
    qsizetype scanValues(qsizetype from, qsizetype next)
    {
        qsizetype k = from;
        while (k < n) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\n')
                return k + 1;
            if (isSpace(ch) || ch == u',' || ch == u'[' || ch == u']' || ch == u'{' || ch == u'}' || ch == u'=') {
                ++k;
                continue;
            }
            if (ch == u'#' || (ch == u';' && (k == from || isSpace(s[k - 1].unicode())))) {
                const qsizetype e = lineEnd(s, k);
                out.add(k, e, HighlightScope::Comment);
                k = e;
                continue;
            }
            if (startsWithAt(s, k, "\"\"\"") || startsWithAt(s, k, "'''")) {
                const QStringView close = s.mid(k, 3);
                const qsizetype found = s.indexOf(close, k + 3);
                const qsizetype e = found < 0 ? n : found + 3;
                out.add(k, e, HighlightScope::String);
                k = e;
                continue;
            }
            if (ch == u'"' || ch == u'\'') {
                const qsizetype e = quotedEnd(s, k, lineEnd(s, k));
                out.add(k, e, HighlightScope::String);
                k = e;
                continue;
            }
            qsizetype e = k;
            while (e < n && !isSpace(s[e].unicode()) && s[e] != u'\n' && s[e] != u',' && s[e] != u']' && s[e] != u'}'
                   && s[e] != u'#')
                ++e;
            const QStringView word = s.mid(k, e - k);
            if (word == u"true" || word == u"false")
                out.add(k, e, HighlightScope::Literal);
            else if (looksNumeric(word) || word == u"inf" || word == u"nan" || word == u"+inf" || word == u"-inf")
                out.add(k, e, HighlightScope::Number);
            k = e;
        }
        Q_UNUSED(next);
        return n;
    }
};

// ---- LaTeX ----

class LatexScanner {
public:
    LatexScanner(QStringView text, TokenSink& sink) : s(text), n(text.size()), out(sink) {}

    void run()
    {
        while (i < n) {
            const char16_t ch = s[i].unicode();
            if (ch == u'%') {
                const qsizetype e = lineEnd(s, i);
                out.add(i, e, HighlightScope::Comment);
                i = e;
            } else if (ch == u'\\') {
                scanControl();
            } else if (ch == u'$') {
                scanDollarMath();
            } else {
                ++i;
            }
        }
    }

private:
    QStringView s;
    qsizetype n;
    TokenSink& out;
    qsizetype i = 0;

    char16_t at(qsizetype pos) const { return pos < n ? s[pos].unicode() : u'\0'; }

    void scanControl()
    {
        const char16_t next = at(i + 1);
        if (next == u'[' || next == u'(') {
            const QString close = next == u'[' ? QStringLiteral("\\]") : QStringLiteral("\\)");
            const qsizetype found = s.indexOf(close, i + 2);
            const qsizetype e = found < 0 ? n : found + 2;
            out.add(i, e, HighlightScope::Formula);
            i = e;
            return;
        }
        qsizetype e = i + 1;
        if (isAsciiLetter(next)) {
            while (e < n && (isAsciiLetter(s[e].unicode()) || s[e] == u'@'))
                ++e;
            if (at(e) == u'*')
                ++e;
        } else if (e < n) {
            e += QChar::isHighSurrogate(s[e].unicode()) && e + 1 < n ? 2 : 1; // \\, \{, \%
        }
        out.add(i, e, HighlightScope::Keyword);
        const QStringView word = s.mid(i, e - i);
        i = e;
        if ((word == u"\\begin" || word == u"\\end") && at(i) == u'{') {
            qsizetype close = i + 1;
            while (close < n && close - i < 64 && s[close] != u'}' && s[close] != u'\n')
                ++close;
            if (at(close) == u'}') {
                out.add(i + 1, close, HighlightScope::Name);
                i = close + 1;
            }
        }
    }

    // $...$ and $$...$$; an unclosed one ends at the paragraph's end.
    void scanDollarMath()
    {
        const bool display = at(i + 1) == u'$';
        qsizetype k = i + (display ? 2 : 1);
        while (k < n) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\\') {
                k += 2;
                continue;
            }
            if (ch == u'$')
                break;
            if (ch == u'\n' && at(skipSpaces(s, k + 1)) == u'\n')
                break;
            ++k;
        }
        k = std::min(k, n);
        qsizetype e = k;
        if (at(k) == u'$')
            e = k + ((display && at(k + 1) == u'$') ? 2 : 1);
        out.add(i, e, HighlightScope::Formula);
        i = std::max(e, i + 1);
    }
};

} // namespace

void scanYaml(QStringView text, TokenSink& sink)
{
    YamlScanner(text, sink).run();
}

void scanIni(QStringView text, TokenSink& sink)
{
    IniScanner(text, sink).run();
}

void scanLatex(QStringView text, TokenSink& sink)
{
    LatexScanner(text, sink).run();
}

void scanDiff(QStringView text, TokenSink& sink)
{
    const qsizetype n = text.size();
    qsizetype line = 0;
    while (line < n) {
        const qsizetype end = lineEnd(text, line);
        HighlightScope scope = HighlightScope::None;
        if (startsWithAt(text, line, "@@") || (startsWithAt(text, line, "*** ") && text.mid(line, end - line).endsWith(u"****"))
            || (startsWithAt(text, line, "--- ") && text.mid(line, end - line).endsWith(u"----")))
            scope = HighlightScope::Meta;
        else if (startsWithAt(text, line, "diff ") || startsWithAt(text, line, "index ") || startsWithAt(text, line, "Index: ")
                 || startsWithAt(text, line, "---") || startsWithAt(text, line, "+++") || startsWithAt(text, line, "***")
                 || startsWithAt(text, line, "==="))
            scope = HighlightScope::Comment;
        else if (startsWithAt(text, line, "+") || startsWithAt(text, line, "!") || startsWithAt(text, line, ">"))
            scope = HighlightScope::Addition;
        else if (startsWithAt(text, line, "-") || startsWithAt(text, line, "<"))
            scope = HighlightScope::Deletion;
        sink.add(line, end, scope);
        line = end < n ? end + 1 : n;
    }
}

} // namespace velmor
