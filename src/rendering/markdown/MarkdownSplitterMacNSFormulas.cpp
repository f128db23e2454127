// Inline formulas are swapped for letter-and-digit placeholders before parsing, so that
// backslashes, underscores and asterisks inside them are never read as Markdown.
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <QSet>

namespace velmor {

using namespace markdown_detail;

namespace {

const QLatin1String kTokenPrefix("VELMORINLINEFORMULA");
const QLatin1String kTokenSuffix("TOKEN");

// The next placeholder prefix at or after `from`: searched by its rare first letter, which
// is much faster than a substring search on ordinary prose.
qsizetype indexOfPrefix(QStringView text, qsizetype from)
{
    for (qsizetype at = text.indexOf(QLatin1Char('V'), from); at >= 0; at = text.indexOf(QLatin1Char('V'), at + 1))
        if (text.mid(at).startsWith(kTokenPrefix))
            return at;
    return -1;
}

bool isEscaped(QStringView line, qsizetype index)
{
    qsizetype backslashes = 0;
    for (qsizetype i = index - 1; i >= 0 && line[i] == QLatin1Char('\\'); --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

// At a prefix occurrence: the length of a well-formed token (prefix, digits without a
// leading zero unless the number is 0, suffix), or 0.
qsizetype tokenLengthAt(QStringView text, qsizetype at, QStringView* digits = nullptr)
{
    qsizetype i = at + kTokenPrefix.size();
    const qsizetype digitsStart = i;
    while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9')
        ++i;
    if (i == digitsStart || !text.mid(i).startsWith(kTokenSuffix))
        return 0;
    if (digits)
        *digits = text.mid(digitsStart, i - digitsStart);
    return i + kTokenSuffix.size() - at;
}

// The numbers whose tokens the input already holds, as their decimal text.
QSet<QString> numbersTakenBy(const QString& text)
{
    QSet<QString> taken;
    for (qsizetype at = indexOfPrefix(text, 0); at >= 0; at = indexOfPrefix(text, at + 1)) {
        QStringView digits;
        if (tokenLengthAt(text, at, &digits) > 0)
            taken.insert(digits.toString());
    }
    return taken;
}

// `taken`, when given, holds the numbers whose tokens occur in `wholeText` (so the text is
// not searched again for every formula).
QString makeToken(const QString& source, int& counter, const QString& wholeText, const QSet<QString>* taken,
                  InlineFormulaTable& formulas)
{
    for (;;) {
        const QString number = QString::number(counter++);
        QString token = kTokenPrefix + number + kTokenSuffix;
        const bool inText = taken ? taken->contains(number) : wholeText.contains(token);
        if (inText || formulas.contains(token))
            continue;
        formulas.insert(token, source);
        return token;
    }
}

void protectLine(QStringView line, int& counter, const QString& wholeText, const QSet<QString>* taken,
                 InlineFormulaTable& formulas, QString& out);

} // namespace

namespace markdown_detail {

TokenHit findNextToken(QStringView text, qsizetype from, const InlineFormulaTable& formulas)
{
    if (formulas.isEmpty())
        return {};
    for (qsizetype at = indexOfPrefix(text, from); at >= 0; at = indexOfPrefix(text, at + 1)) {
        const qsizetype length = tokenLengthAt(text, at);
        if (length == 0)
            continue;
        auto it = formulas.constFind(text.mid(at, length).toString());
        if (it != formulas.constEnd())
            return TokenHit{at, length, &it.value()};
    }
    return {};
}

PreparedRun prepareMarkdownRun(const QList<QStringView>& lines, qsizetype first, qsizetype last)
{
    using S = MarkdownSplitterMacNS;
    PreparedRun run;
    const QStringView whole(lines[first].data(), lines[last].data() + lines[last].size() - lines[first].data());
    const bool formulas = whole.contains(QLatin1Char('$')) || whole.contains(QLatin1String("\\("));
    bool dashes = false;
    for (QChar c : whole) {
        const char16_t u = c.unicode();
        if (u == u'-' || u == 0x2014 || u == 0x2013 || u == 0x2015) {
            dashes = true;
            break;
        }
    }
    for (qsizetype i = first; i <= last && run.blank; ++i)
        run.blank = isBlank(lines[i]);
    if (run.blank || (!formulas && !dashes)) {
        run.text = whole.toString();
        return run;
    }

    // The dash-line decisions read only line shapes that protection never changes (fence
    // lines, blank lines, lines made of dashes), so they are taken on the original lines.
    std::vector<bool> dashLine;
    if (dashes) {
        dashLine = dashLinesToReplace(std::span<const QStringView>(lines.constData() + first, size_t(last - first + 1)));
    }

    QSet<QString> taken;
    if (formulas && indexOfPrefix(whole, 0) >= 0)
        taken = numbersTakenBy(whole.toString());
    const QString noText;
    int counter = 0;
    std::optional<FenceMarker> fence;
    QString& out = run.text;
    out.reserve(whole.size() + 64);
    for (qsizetype i = first; i <= last; ++i) {
        if (i > first)
            out += QLatin1Char('\n');
        const QStringView line = lines[i];
        if (!dashLine.empty() && dashLine[size_t(i - first)]) {
            out += QLatin1String("---");
            continue;
        }
        if (!formulas) {
            out += line;
            continue;
        }
        const QStringView trimmed = line.trimmed();
        if (fence) {
            if (S::isClosingFence(trimmed, fence->character, fence->length))
                fence.reset();
            out += line;
            continue;
        }
        if (auto marker = S::fenceMarker(trimmed)) {
            fence = marker;
            out += line;
            continue;
        }
        if (line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t'))) {
            out += line;
            continue;
        }
        protectLine(line, counter, noText, &taken, run.formulas, out);
    }
    return run;
}

} // namespace markdown_detail

QString MarkdownSplitterMacNS::restoreFormulaSources(const QString& text, const InlineFormulaTable& formulas)
{
    if (text.isEmpty() || formulas.isEmpty())
        return text;
    TokenHit hit = findNextToken(text, 0, formulas);
    if (hit.position < 0)
        return text;
    QString restored;
    restored.reserve(text.size());
    qsizetype cursor = 0;
    while (hit.position >= 0) {
        restored += QStringView(text).mid(cursor, hit.position - cursor);
        restored += *hit.source;
        cursor = hit.position + hit.length;
        hit = findNextToken(text, cursor, formulas);
    }
    restored += QStringView(text).mid(cursor);
    return restored;
}

ProtectedMarkdown MarkdownSplitterMacNS::protectInlineFormulas(const QString& text)
{
    ProtectedMarkdown result;
    if (!text.contains(QLatin1String("\\(")) && !text.contains(QLatin1Char('$'))) {
        result.text = text;
        return result;
    }
    const QList<QStringView> lines = splitLines(text);
    const QSet<QString> taken = indexOfPrefix(text, 0) >= 0 ? numbersTakenBy(text) : QSet<QString>();
    int counter = 0;
    std::optional<FenceMarker> fence;
    QString out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        const QStringView line = lines[i];
        const QStringView trimmed = line.trimmed();
        if (fence) {
            if (isClosingFence(trimmed, fence->character, fence->length))
                fence.reset();
            out += line;
            continue;
        }
        if (auto marker = fenceMarker(trimmed)) {
            fence = marker;
            out += line;
            continue;
        }
        if (line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t'))) {
            out += line;
            continue;
        }
        protectLine(line, counter, text, &taken, result.formulas, out);
    }
    result.text = std::move(out);
    return result;
}

QString MarkdownSplitterMacNS::protectInlineFormulasInLine(QStringView line, int& counter, const QString& wholeText,
                                                           InlineFormulaTable& formulas)
{
    QString out;
    protectLine(line, counter, wholeText, nullptr, formulas, out);
    return out;
}

namespace {

// Appends the protected line to `out`. Plain stretches are copied whole; only backticks,
// backslashes and dollars are looked at one by one.
void protectLine(QStringView line, int& counter, const QString& wholeText, const QSet<QString>* taken,
                 InlineFormulaTable& formulas, QString& out)
{
    using S = MarkdownSplitterMacNS;
    const qsizetype n = line.size();
    bool inCode = false;
    qsizetype codeRun = 0;
    for (qsizetype i = 0; i < n;) {
        qsizetype j = i;
        while (j < n) {
            const char16_t u = line[j].unicode();
            if (u == u'`' || (!inCode && (u == u'\\' || u == u'$')))
                break;
            ++j;
        }
        if (j > i) {
            out += line.mid(i, j - i);
            i = j;
            if (i >= n)
                break;
        }
        const QChar c = line[i];
        if (c == QLatin1Char('`')) {
            const qsizetype end = S::endOfCharacterRun(line, i, c);
            const qsizetype run = end - i;
            out += line.mid(i, run);
            if (!inCode) {
                inCode = true;
                codeRun = run;
            } else if (run == codeRun) {
                inCode = false;
            }
            i = end;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < n && line[i + 1] == QLatin1Char('(') && !isEscaped(line, i)) {
            if (auto end = S::findInlineParenEnd(line, i)) {
                const QStringView inner = line.mid(i + 2, *end - 2 - (i + 2));
                if (!inner.trimmed().isEmpty()) {
                    out += makeToken(line.mid(i, *end - i).toString(), counter, wholeText, taken, formulas);
                    i = *end;
                    continue;
                }
            }
        } else if (c == QLatin1Char('$') && !isEscaped(line, i) && (i == 0 || line[i - 1] != QLatin1Char('$'))
                   && (i + 1 >= n || line[i + 1] != QLatin1Char('$'))) {
            if (auto end = S::findClosingDollar(line, i)) {
                out += makeToken(line.mid(i, *end - i).toString(), counter, wholeText, taken, formulas);
                i = *end;
                continue;
            }
        }
        out += c;
        ++i;
    }
}

} // namespace

std::optional<qsizetype> MarkdownSplitterMacNS::findClosingDollar(QStringView line, qsizetype openIndex)
{
    const qsizetype n = line.size();
    if (openIndex + 1 >= n || line[openIndex + 1].isSpace())
        return std::nullopt;
    for (qsizetype j = line.indexOf(QLatin1Char('$'), openIndex + 1); j >= 0; j = line.indexOf(QLatin1Char('$'), j + 1)) {
        if (isEscaped(line, j))
            continue;
        if (line[j - 1] == QLatin1Char('$') || (j + 1 < n && line[j + 1] == QLatin1Char('$')))
            continue;
        if (line[j - 1].isSpace())
            continue;
        if (line.mid(openIndex + 1, j - openIndex - 1).trimmed().isEmpty())
            return std::nullopt;
        return j + 1;
    }
    return std::nullopt;
}

std::optional<qsizetype> MarkdownSplitterMacNS::findInlineParenEnd(QStringView line, qsizetype backslashIndex)
{
    const qsizetype n = line.size();
    for (qsizetype j = line.indexOf(QLatin1Char('\\'), backslashIndex + 2); j >= 0 && j + 1 < n;
         j = line.indexOf(QLatin1Char('\\'), j + 1)) {
        if (line[j + 1] == QLatin1Char(')') && !isEscaped(line, j))
            return j + 2;
    }
    return std::nullopt;
}

qsizetype MarkdownSplitterMacNS::endOfCharacterRun(QStringView line, qsizetype start, QChar character)
{
    qsizetype i = start;
    while (i < line.size() && line[i] == character)
        ++i;
    return i;
}

QString MarkdownSplitterMacNS::makeInlineFormulaToken(const QString& source, int& counter, const QString& wholeText,
                                                      InlineFormulaTable& formulas)
{
    return makeToken(source, counter, wholeText, nullptr, formulas);
}

} // namespace velmor
