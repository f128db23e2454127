#include "rendering/code/DocumentScanners.h"
#include "rendering/code/ScanText.h"

namespace velmor {

namespace {

using namespace scan;

bool isCssNameChar(char16_t c) { return isIdentChar(c) || c == u'-'; }

class StyleSheetScanner {
public:
    StyleSheetScanner(QStringView text, TokenSink& sink) : s(text), n(text.size()), out(sink) {}

    void run()
    {
        while (i < n) {
            const char16_t ch = s[i].unicode();
            if (isSpace(ch) || ch == u'\n') {
                ++i;
                continue;
            }
            if (scanCommentOrString(ch))
                continue;
            if (ch == u'{') {
                ++depth;
                ++i;
                mode = Mode::StatementStart;
                continue;
            }
            if (ch == u'}') {
                depth = depth > 0 ? depth - 1 : 0;
                ++i;
                mode = Mode::StatementStart;
                continue;
            }
            if (ch == u';') {
                ++i;
                mode = Mode::StatementStart;
                continue;
            }
            if (mode == Mode::StatementStart)
                mode = startStatement(ch);
            switch (mode) {
            case Mode::Selector:
                selectorToken(ch);
                break;
            case Mode::Property:
                propertyToken(ch);
                break;
            case Mode::Value:
            case Mode::AtRule:
                valueToken(ch);
                break;
            case Mode::StatementStart:
                ++i;
                break;
            }
        }
    }

private:
    enum class Mode : std::uint8_t { StatementStart, Selector, Property, Value, AtRule };

    QStringView s;
    qsizetype n;
    TokenSink& out;
    qsizetype i = 0;
    int depth = 0;
    Mode mode = Mode::StatementStart;

    char16_t at(qsizetype pos) const { return pos < n ? s[pos].unicode() : u'\0'; }

    bool scanCommentOrString(char16_t ch)
    {
        if (ch == u'/' && at(i + 1) == u'*') {
            const qsizetype found = s.indexOf(u"*/", i + 2);
            const qsizetype end = found < 0 ? n : found + 2;
            out.add(i, end, HighlightScope::Comment);
            i = end;
            return true;
        }
        // SCSS and Less line comments; "//" inside url(...) never gets here.
        if (ch == u'/' && at(i + 1) == u'/' && (i == 0 || isSpace(s[i - 1].unicode()) || s[i - 1] == u'\n'
                                                || s[i - 1] == u';' || s[i - 1] == u'{' || s[i - 1] == u'}')) {
            const qsizetype end = lineEnd(s, i);
            out.add(i, end, HighlightScope::Comment);
            i = end;
            return true;
        }
        if (ch == u'"' || ch == u'\'') {
            qsizetype e = i + 1;
            while (e < n && s[e] != ch && s[e] != u'\n')
                e += s[e] == u'\\' ? 2 : 1;
            e = std::min(e < n && s[e] == ch ? e + 1 : e, n);
            out.add(i, e, HighlightScope::String);
            i = e;
            return true;
        }
        return false;
    }

    // Inside a block, `name: value;` is a declaration and `a:hover {` a nested rule: look ahead
    // to whichever of ';', '{' and '}' comes first. The look-ahead covers what is then scanned.
    Mode startStatement(char16_t ch)
    {
        if (ch == u'@') {
            qsizetype e = i + 1;
            while (e < n && isCssNameChar(s[e].unicode()))
                ++e;
            out.add(i, e, HighlightScope::Keyword);
            i = e;
            return Mode::AtRule;
        }
        if (depth == 0)
            return Mode::Selector;
        for (qsizetype k = i; k < n; ++k) {
            const char16_t c = s[k].unicode();
            if (c == u'{')
                return Mode::Selector;
            if (c == u';' || c == u'}')
                return Mode::Property;
            if (c == u'"' || c == u'\'' || (c == u'/' && at(k + 1) == u'*'))
                break;
        }
        return Mode::Property;
    }

    qsizetype nameEnd(qsizetype from) const
    {
        while (from < n && isCssNameChar(s[from].unicode()))
            ++from;
        return from;
    }

    void selectorToken(char16_t ch)
    {
        if ((ch == u'.' || ch == u'#') && isCssNameChar(at(i + 1))) {
            const qsizetype e = nameEnd(i + 1);
            out.add(i, e, ch == u'.' ? HighlightScope::SelectorClass : HighlightScope::SelectorId);
            i = e;
        } else if (ch == u':') {
            qsizetype e = i + 1;
            if (at(e) == u':')
                ++e;
            e = nameEnd(e);
            if (at(e) == u'(') {
                // :not(.a), :nth-child(2n+1): the argument stays with the pseudo-class
                const qsizetype le = lineEnd(s, e);
                qsizetype close = e;
                while (close < le && s[close] != u')' && s[close] != u'{')
                    ++close;
                e = (close < le && s[close] == u')') ? close + 1 : close;
            }
            out.add(i, e, HighlightScope::SelectorPseudo);
            i = std::max(e, i + 1);
        } else if (ch == u'[') {
            qsizetype e = i + 1;
            const qsizetype le = lineEnd(s, i);
            while (e < le && s[e] != u']' && s[e] != u'{')
                ++e;
            e = (e < le && s[e] == u']') ? e + 1 : e;
            out.add(i, e, HighlightScope::SelectorAttr);
            i = e;
        } else if (isIdentStart(ch)) {
            const qsizetype e = nameEnd(i);
            out.add(i, e, HighlightScope::SelectorTag);
            i = e;
        } else {
            ++i;
        }
    }

    void propertyToken(char16_t ch)
    {
        if (isCssNameChar(ch) || ch == u'$' || ch == u'*') {
            const qsizetype e = nameEnd(i + 1);
            // SCSS variables ($name: value) are variables; everything else a property.
            out.add(i, e, ch == u'$' ? HighlightScope::Variable : HighlightScope::Attribute);
            i = e;
        } else {
            if (ch == u':')
                mode = Mode::Value;
            ++i;
        }
    }

    void valueToken(char16_t ch)
    {
        if (isDigit(ch) || ((ch == u'.' || ch == u'-' || ch == u'+') && (isDigit(at(i + 1)) || (at(i + 1) == u'.' && isDigit(at(i + 2)))))) {
            qsizetype e = i + 1;
            while (e < n && (isDigit(s[e].unicode()) || s[e] == u'.'))
                ++e;
            while (e < n && (isAsciiLetter(s[e].unicode()) || s[e] == u'%')) // px, em, %
                ++e;
            out.add(i, e, HighlightScope::Number);
            i = e;
        } else if (ch == u'#' && isHexDigit(at(i + 1))) {
            qsizetype e = i + 1;
            while (e < n && isCssNameChar(s[e].unicode()))
                ++e;
            out.add(i, e, HighlightScope::Number);
            i = e;
        } else if (ch == u'!' && isAsciiLetter(at(skipSpaces(s, i + 1)))) {
            const qsizetype e = nameEnd(skipSpaces(s, i + 1));
            out.add(i, e, HighlightScope::Meta);
            i = e;
        } else if (ch == u'$' && isCssNameChar(at(i + 1))) {
            const qsizetype e = nameEnd(i + 1);
            out.add(i, e, HighlightScope::Variable);
            i = e;
        } else if (isIdentStart(ch)) {
            const qsizetype e = nameEnd(i);
            if (at(e) == u'(') {
                out.add(i, e, HighlightScope::BuiltIn);
                if (s.mid(i, e - i).compare(u"url", Qt::CaseInsensitive) == 0) {
                    // url(...) unquoted: the address is one string up to the parenthesis
                    const qsizetype v = skipSpaces(s, e + 1);
                    if (at(v) != u'"' && at(v) != u'\'') {
                        qsizetype close = v;
                        while (close < n && s[close] != u')' && s[close] != u'\n')
                            ++close;
                        out.add(v, close, HighlightScope::String);
                        i = close;
                        return;
                    }
                }
            }
            i = e;
        } else {
            ++i;
        }
    }
};

} // namespace

void scanStyleSheet(QStringView text, TokenSink& sink)
{
    StyleSheetScanner(text, sink).run();
}

} // namespace velmor
