#include "rendering/markdown/MarkdownLinkifier.h"

#include <array>


namespace velmor {

namespace {

// The address pattern, matched by hand (a regular expression costs more than the rest of a
// paragraph's rendering). Case-insensitively, after a word boundary:
//   "http" ["s"] "://" linkchar+
//   "www." linkchar+
//   ("localhost" | "127" ("." digit{1,3}){3}) [":" digit+] ["/" linkchar+]
// A link character is anything but whitespace and < > [ ] { } " ' `. Word characters (for
// the boundary) are letters, digits and "_" of any script.

bool isLinkCharacter(QChar c)
{
    switch (c.unicode()) {
    case u'<': case u'>': case u'[': case u']': case u'{': case u'}': case u'"': case u'\'': case u'`':
        return false;
    default:
        return !c.isSpace();
    }
}

// ASCII classes: 1 = can start an address, 2 = word character.
constexpr std::array<unsigned char, 128> kAsciiClass = [] {
    std::array<unsigned char, 128> table{};
    for (char c : {'h', 'H', 'w', 'W', 'l', 'L', '1'})
        table[size_t(c)] |= 1;
    for (int c = 0; c < 128; ++c)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            table[size_t(c)] |= 2;
    return table;
}();

bool isWordCharacterBefore(QStringView text, qsizetype i)
{
    if (i <= 0)
        return false;
    const QChar c = text[i - 1];
    if (c.unicode() < 128)
        return kAsciiClass[c.unicode()] & 2;
    if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(text[i - 2], c));
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// ASCII case-insensitive: `word` is lower-case letters, digits and punctuation.
bool hasAt(QStringView text, qsizetype i, QLatin1String word)
{
    if (text.size() - i < word.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = text[i + k].unicode();
        const char16_t w = char16_t(word[k].unicode());
        if (c != w && !(w >= u'a' && w <= u'z' && c == w - 0x20))
            return false;
    }
    return true;
}

bool isDigit(QStringView text, qsizetype i)
{
    return i < text.size() && text[i].unicode() >= u'0' && text[i].unicode() <= u'9';
}

qsizetype linkCharactersFrom(QStringView text, qsizetype i)
{
    while (i < text.size() && isLinkCharacter(text[i]))
        ++i;
    return i;
}

// The end of the address starting at `i`, or -1.
qsizetype matchAddressAt(QStringView text, qsizetype i)
{
    const char16_t first = text[i].unicode() | 0x20;
    if (first == u'h' && hasAt(text, i, QLatin1String("http"))) {
        qsizetype p = i + 4;
        if (p < text.size() && (text[p].unicode() | 0x20) == u's')
            ++p;
        if (!hasAt(text, p, QLatin1String("://")))
            return -1;
        const qsizetype end = linkCharactersFrom(text, p + 3);
        return end > p + 3 ? end : -1;
    }
    if (first == u'w' && hasAt(text, i, QLatin1String("www."))) {
        const qsizetype end = linkCharactersFrom(text, i + 4);
        return end > i + 4 ? end : -1;
    }
    qsizetype p = -1;
    if (first == u'l' && hasAt(text, i, QLatin1String("localhost"))) {
        p = i + 9;
    } else if (text[i] == QLatin1Char('1') && hasAt(text, i, QLatin1String("127"))) {
        p = i + 3;
        for (int group = 0; group < 3; ++group) {
            if (p >= text.size() || text[p] != QLatin1Char('.'))
                return -1;
            qsizetype digits = 0;
            while (isDigit(text, p + 1 + digits))
                ++digits;
            if (digits == 0 || (group < 2 && digits > 3))
                return -1;
            p += 1 + std::min<qsizetype>(digits, 3);
        }
    } else {
        return -1;
    }
    if (p < text.size() && text[p] == QLatin1Char(':') && isDigit(text, p + 1)) {
        p += 1;
        while (isDigit(text, p))
            ++p;
    }
    if (p < text.size() && text[p] == QLatin1Char('/') && p + 1 < text.size() && isLinkCharacter(text[p + 1]))
        p = linkCharactersFrom(text, p + 1);
    return p;
}

} // namespace

bool MarkdownLinkifier::isLinkTrailingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.': case u',': case u';': case u':': case u'!': case u'?': case u')': case u']': case u'}':
    case 0xFF0C: case 0x3002: case 0xFF1B: case 0xFF1A: case 0xFF01: case 0xFF1F: case 0xFF09:
    case 0x3011: case 0x300B: case 0x300D: case 0x300F:
        return true;
    default:
        return false;
    }
}

qsizetype MarkdownLinkifier::trimmingLinkTrailingPunctuation(QStringView text, qsizetype start, qsizetype length)
{
    while (length > 0 && isLinkTrailingPunctuation(text[start + length - 1]))
        --length;
    return length;
}

std::optional<QUrl> MarkdownLinkifier::makeLinkURL(QStringView candidate)
{
    const QString trimmed = candidate.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString lower = trimmed.toLower();
    auto parse = [](const QString& text) -> std::optional<QUrl> {
        QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid() || url.isEmpty())
            return std::nullopt;
        return url;
    };
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
        std::optional<QUrl> url = parse(trimmed);
        if (!url)
            return std::nullopt;
        const QString scheme = url->scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return std::nullopt;
        return url;
    }
    if (lower.startsWith(QLatin1String("www.")))
        return parse(QStringLiteral("https://") + trimmed);
    if (lower.startsWith(QLatin1String("localhost")) || lower.startsWith(QLatin1String("127.")))
        return parse(QStringLiteral("http://") + trimmed);
    return std::nullopt;
}

std::vector<LinkifiedMatch> MarkdownLinkifier::findLinks(QStringView text)
{
    std::vector<LinkifiedMatch> matches;
    const qsizetype n = text.size();
    qsizetype lastEnd = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 128 || !(kAsciiClass[c] & 1))
            continue;
        if (isWordCharacterBefore(text, i))
            continue;
        const qsizetype end = matchAddressAt(text, i);
        if (end < 0)
            continue;
        // The next search starts after this match, whether or not it becomes a link.
        const qsizetype length = trimmingLinkTrailingPunctuation(text, i, end - i);
        if (length > 0 && i >= lastEnd) {
            if (std::optional<QUrl> url = makeLinkURL(text.mid(i, length))) {
                matches.push_back(LinkifiedMatch{i, length, std::move(*url)});
                lastEnd = i + length;
            }
        }
        i = end - 1;
    }
    return matches;
}

AttributedText MarkdownLinkifier::linkified(const QString& text, const TextAttributes& attributes)
{
    AttributedText result;
    if (text.isEmpty())
        return result;
    qsizetype cursor = 0;
    for (const LinkifiedMatch& match : findLinks(text)) {
        if (cursor < match.start)
            result.append(text.mid(cursor, match.start - cursor), attributes);
        TextAttributes linked = attributes;
        linked.link = match.url;
        result.append(text.mid(match.start, match.length), linked);
        cursor = match.start + match.length;
    }
    if (cursor < text.size())
        result.append(cursor == 0 ? text : text.mid(cursor), attributes);
    return result;
}

} // namespace velmor
