#include "rendering/code/CodeLanguage.h"
#include "rendering/code/DocumentScanners.h"
#include "rendering/code/ScanText.h"

namespace velmor {

namespace {

using namespace scan;

class MarkupScanner {
public:
    MarkupScanner(QStringView text, TokenSink& sink) : s(text), n(text.size()), out(sink) {}

    void run()
    {
        while (i < n) {
            const qsizetype lt = s.indexOf(u'<', i);
            const qsizetype textEnd = lt < 0 ? n : lt;
            scanEntities(i, textEnd);
            i = textEnd;
            if (i >= n)
                break;
            if (startsWithAt(s, i, "<!--")) {
                scanUntil("-->", HighlightScope::Comment);
            } else if (startsWithAtNoCase(s, i, "<![CDATA[")) {
                scanUntil("]]>", HighlightScope::String);
            } else if (startsWithAt(s, i, "<!")) {
                scanUntil(">", HighlightScope::Meta);
            } else if (startsWithAt(s, i, "<?")) {
                scanUntil("?>", HighlightScope::Meta);
            } else if (isIdentStart(at(i + 1)) || (at(i + 1) == u'/' && isIdentStart(at(i + 2)))) {
                scanTag();
            } else {
                ++i; // a lone '<' in text
            }
        }
    }

private:
    QStringView s;
    qsizetype n;
    TokenSink& out;
    qsizetype i = 0;

    char16_t at(qsizetype pos) const { return pos < n ? s[pos].unicode() : u'\0'; }

    void scanUntil(std::string_view close, HighlightScope scope)
    {
        const qsizetype found = s.indexOf(QLatin1String(close.data(), qsizetype(close.size())), i + 2);
        const qsizetype end = found < 0 ? n : found + qsizetype(close.size());
        out.add(i, end, scope);
        i = end;
    }

    // &amp; &#160; &#x1F600;
    void scanEntities(qsizetype from, qsizetype to)
    {
        for (qsizetype k = s.indexOf(u'&', from); k >= 0 && k < to; k = s.indexOf(u'&', k + 1)) {
            qsizetype e = k + 1;
            if (at(e) == u'#')
                ++e;
            const qsizetype nameStart = e;
            while (e < to && e - k < 32 && (isAsciiLetter(s[e].unicode()) || isDigit(s[e].unicode())))
                ++e;
            if (e > nameStart && at(e) == u';' && e < to) {
                out.add(k, e + 1, HighlightScope::Symbol);
                k = e;
            }
        }
    }

    void scanTag()
    {
        const qsizetype start = i;
        const bool closing = at(i + 1) == u'/';
        qsizetype k = i + (closing ? 2 : 1);
        out.add(start, k, HighlightScope::Tag);
        const qsizetype nameStart = k;
        while (k < n && (isIdentChar(s[k].unicode()) || s[k] == u'-' || s[k] == u':' || s[k] == u'.'))
            ++k;
        out.add(nameStart, k, HighlightScope::TagName);
        const QStringView name = s.mid(nameStart, k - nameStart);

        bool selfClosing = false;
        while (k < n) {
            const char16_t ch = s[k].unicode();
            if (ch == u'>') {
                out.add(k, k + 1, HighlightScope::Tag);
                ++k;
                break;
            }
            if (ch == u'/' && at(k + 1) == u'>') {
                out.add(k, k + 2, HighlightScope::Tag);
                k += 2;
                selfClosing = true;
                break;
            }
            if (ch == u'<')
                break; // an unclosed tag ends where the next one starts
            if (ch == u'"' || ch == u'\'') {
                // An unclosed quote stops at the line's end rather than swallowing the document.
                qsizetype e = k + 1;
                while (e < n && s[e] != ch && s[e] != u'\n')
                    ++e;
                if (e < n && s[e] == ch)
                    ++e;
                out.add(k, e, HighlightScope::TagString);
                k = e;
                continue;
            }
            if (ch == u'=') {
                out.add(k, k + 1, HighlightScope::Tag);
                ++k;
                const qsizetype v = skipSpaces(s, k);
                if (at(v) != u'"' && at(v) != u'\'' && v < n && s[v] != u'>' && s[v] != u'\n') {
                    qsizetype e = v;
                    while (e < n && !isSpace(s[e].unicode()) && s[e] != u'\n' && s[e] != u'>' && s[e] != u'<')
                        ++e;
                    out.add(v, e, HighlightScope::TagString);
                    k = e;
                }
                continue;
            }
            if (isSpace(ch) || ch == u'\n' || ch == u'/') {
                ++k;
                continue;
            }
            qsizetype e = k;
            while (e < n && !isSpace(s[e].unicode()) && s[e] != u'\n' && s[e] != u'=' && s[e] != u'>' && s[e] != u'/'
                   && s[e] != u'<' && s[e] != u'"' && s[e] != u'\'')
                ++e;
            out.add(k, e, HighlightScope::TagAttr);
            k = e;
        }
        i = k;

        if (closing || selfClosing)
            return;
        const bool script = name.compare(u"script", Qt::CaseInsensitive) == 0;
        const bool style = name.compare(u"style", Qt::CaseInsensitive) == 0;
        if (!script && !style)
            return;
        const qsizetype close = s.indexOf(script ? QLatin1String("</script") : QLatin1String("</style"), i, Qt::CaseInsensitive);
        const qsizetype bodyEnd = close < 0 ? n : close;
        const QStringView body = s.mid(i, bodyEnd - i);
        TokenSink inner = out.at(i);
        if (script) {
            if (const CodeLanguage* js = CodeLanguage::find(u"javascript"))
                js->scan(body, inner);
        } else {
            scanStyleSheet(body, inner);
        }
        i = bodyEnd;
    }
};

} // namespace

void scanMarkup(QStringView text, TokenSink& sink)
{
    MarkupScanner(text, sink).run();
}

} // namespace velmor
