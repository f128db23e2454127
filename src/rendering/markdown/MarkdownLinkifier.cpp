#include "rendering/markdown/MarkdownLinkifier.h"

#include <QRegularExpression>

namespace velmor {

namespace {

const QRegularExpression& linkPattern()
{
    // Compiled once per process; \b and \s follow Unicode (a letter of any script glued to
    // the address means no word boundary).
    static const QRegularExpression pattern(QStringLiteral(
        "(?ix) \\b ("
        "  https?://[^\\s<>\\[\\]{}\"'`]+"
        "| www\\.[^\\s<>\\[\\]{}\"'`]+"
        "| (?:localhost|127(?:\\.[0-9]{1,3}){3}) (?::[0-9]+)? (?:/[^\\s<>\\[\\]{}\"'`]+)?"
        ")"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Whether a match can start anywhere in the text: skips the regular expression for the
// ordinary run of prose.
bool mayHoldAddress(QStringView text)
{
    return text.contains(QLatin1String("http"), Qt::CaseInsensitive) || text.contains(QLatin1String("www."), Qt::CaseInsensitive)
        || text.contains(QLatin1String("localhost"), Qt::CaseInsensitive) || text.contains(QLatin1String("127."));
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

std::vector<LinkifiedMatch> MarkdownLinkifier::findLinks(const QString& text)
{
    std::vector<LinkifiedMatch> matches;
    if (text.isEmpty() || !mayHoldAddress(text))
        return matches;
    const QRegularExpression& pattern = linkPattern();
    if (!pattern.isValid())
        return matches;
    qsizetype lastEnd = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart(1);
        const qsizetype length = trimmingLinkTrailingPunctuation(text, start, match.capturedLength(1));
        if (length <= 0 || start < lastEnd)
            continue;
        std::optional<QUrl> url = makeLinkURL(QStringView(text).mid(start, length));
        if (!url)
            continue;
        matches.push_back(LinkifiedMatch{start, length, std::move(*url)});
        lastEnd = start + length;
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
