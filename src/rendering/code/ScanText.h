#pragma once

#include <QChar>
#include <QStringView>

#include <string_view>

namespace velmor::scan {

// Small character tests shared by the scanners. All of them look at UTF-16 units; letters beyond
// ASCII and surrogate halves count as identifier characters so that a token never splits a pair.

constexpr bool isAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
constexpr bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isHexDigit(char16_t c) { return isDigit(c) || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f'); }
inline bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v'; }
inline bool isWideWordChar(char16_t c)
{
    return c >= 0x80 && (QChar::isLetterOrNumber(c) || QChar::isSurrogate(c) || c == 0x200C || c == 0x200D);
}
inline bool isIdentStart(char16_t c) { return isAsciiLetter(c) || c == u'_' || isWideWordChar(c); }
inline bool isIdentChar(char16_t c) { return isIdentStart(c) || isDigit(c); }

// Whether `text` has the ASCII string `what` at `pos`.
inline bool startsWithAt(QStringView text, qsizetype pos, std::string_view what)
{
    if (pos < 0 || pos + qsizetype(what.size()) > text.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (text[pos + qsizetype(k)].unicode() != char16_t(static_cast<unsigned char>(what[k])))
            return false;
    return true;
}

// The same, ignoring ASCII case.
inline bool startsWithAtNoCase(QStringView text, qsizetype pos, std::string_view what)
{
    if (pos < 0 || pos + qsizetype(what.size()) > text.size())
        return false;
    for (size_t k = 0; k < what.size(); ++k) {
        char16_t a = text[pos + qsizetype(k)].unicode();
        char16_t b = char16_t(static_cast<unsigned char>(what[k]));
        if (a < 0x80 && isAsciiLetter(a))
            a |= 0x20;
        if (isAsciiLetter(b))
            b |= 0x20;
        if (a != b)
            return false;
    }
    return true;
}

// The position of the next line feed at or after `pos`, or the end of the text.
inline qsizetype lineEnd(QStringView text, qsizetype pos)
{
    const qsizetype at = text.indexOf(u'\n', pos);
    return at < 0 ? text.size() : at;
}

// After the line feed that ends the line holding `pos` (or the end of the text).
inline qsizetype nextLineStart(QStringView text, qsizetype pos)
{
    const qsizetype end = lineEnd(text, pos);
    return end < text.size() ? end + 1 : end;
}

inline qsizetype skipSpaces(QStringView text, qsizetype pos)
{
    while (pos < text.size() && isSpace(text[pos].unicode()))
        ++pos;
    return pos;
}

inline bool isLineStart(QStringView text, qsizetype pos) { return pos == 0 || text[pos - 1] == u'\n'; }

} // namespace velmor::scan
