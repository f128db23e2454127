#include "rendering/markdown/AttributedStringToMarkdown.h"

#include <QFontInfo>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <cmath>
#include <vector>

namespace velmor {

namespace {

constexpr qreal kCodeIndent = 15;
constexpr qreal kCodeTolerance = 0.75;
constexpr qreal kQuoteIndent = 15.5;
constexpr qreal kQuoteHeadTolerance = 2.0;
constexpr qreal kListLevelStep = 20;
constexpr qreal kHeadingTolerance = 0.6;

qreal fontSize(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

bool isMonospace(const QTextCharFormat& format)
{
    if (format.fontFixedPitch())
        return true;
    if (!format.hasProperty(QTextFormat::FontFamilies) && !format.hasProperty(QTextFormat::FontFamily))
        return false;
    return QFontInfo(format.font()).fixedPitch();
}

bool isBold(const QTextCharFormat& format) { return format.fontWeight() >= QFont::DemiBold; }
bool isItalic(const QTextCharFormat& format) { return format.fontItalic(); }

qreal firstLineHeadIndent(const QTextBlockFormat& format) { return format.leftMargin() + format.textIndent(); }

struct Line {
    QString text;
    qsizetype start = 0;     // content range
    qsizetype length = 0;
    qsizetype fullLength = 0; // with its terminator
};

struct ListDescriptor {
    int depth = 0;
    bool ordered = false;
    QString marker;
    qsizetype start = 0;
    qsizetype length = 0;
};

struct SemanticRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    std::optional<QString> link;
    bool sameStyle(const SemanticRun& o) const
    {
        return bold == o.bold && italic == o.italic && code == o.code && link == o.link;
    }
};

class Converter {
public:
    explicit Converter(const QTextDocument& document)
    {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block != document.begin()) {
                // The terminator of the previous line carries that line's formats.
                m_text += QLatin1Char('\n');
                m_chars.push_back(m_lastFormat);
                m_blocks.push_back(m_lastBlock);
            }
            m_lastFormat = block.charFormat();
            m_lastBlock = block.blockFormat();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                m_text += fragment.text();
                m_chars.insert(m_chars.end(), size_t(fragment.length()), fragment.charFormat());
                m_blocks.insert(m_blocks.end(), size_t(fragment.length()), m_lastBlock);
                m_lastFormat = fragment.charFormat();
            }
        }
        splitLines();
    }

    QString convert()
    {
        if (m_text.isEmpty())
            return {};
        QStringList blocks;
        qsizetype i = 0;
        const qsizetype count = qsizetype(m_lines.size());
        while (i < count) {
            const Line& line = m_lines[size_t(i)];
            QString block;
            if (line.text.trimmed().isEmpty()) {
                while (i < count && m_lines[size_t(i)].text.trimmed().isEmpty())
                    ++i;
                continue;
            } else if (isCodeBlockLine(line)) {
                QStringList code;
                while (i < count && isCodeBlockLine(m_lines[size_t(i)]))
                    code.append(m_lines[size_t(i++)].text);
                while (!code.isEmpty() && code.last().trimmed().isEmpty())
                    code.removeLast();
                const QString joined = code.join(QLatin1Char('\n'));
                const QString fence = joined.contains(QLatin1String("```")) ? QStringLiteral("~~~") : QStringLiteral("```");
                block = fence + QLatin1Char('\n') + joined + QLatin1Char('\n') + fence;
            } else if (isRuleLine(line)) {
                block = QStringLiteral("---");
                ++i;
            } else if (listDescriptor(line)) {
                QStringList items;
                while (i < count) {
                    const auto descriptor = listDescriptor(m_lines[size_t(i)]);
                    if (!descriptor)
                        break;
                    QString item = QString(descriptor->depth * 2, QLatin1Char(' ')) + descriptor->marker;
                    const QString content = inlineMarkdown(descriptor->start, descriptor->length, false).trimmed();
                    if (!content.isEmpty())
                        item += QLatin1Char(' ') + content;
                    items.append(item);
                    ++i;
                }
                block = items.join(QLatin1Char('\n'));
            } else if (isQuoteLine(line)) {
                std::vector<const Line*> quoted;
                while (i < count) {
                    const Line& l = m_lines[size_t(i)];
                    const auto anchorIndex = anchor(l);
                    if (isCodeBlockLine(l) || listDescriptor(l) || !anchorIndex || !quoteStyle(*anchorIndex))
                        break;
                    quoted.push_back(&l);
                    ++i;
                }
                while (!quoted.empty() && quoted.back()->text.trimmed().isEmpty())
                    quoted.pop_back();
                QStringList out;
                for (const Line* l : quoted) {
                    const QString content = inlineMarkdown(l->start, l->length, false).trimmed();
                    out.append(l->text.trimmed().isEmpty() || content.isEmpty() ? QStringLiteral(">")
                                                                                 : QStringLiteral("> ") + content);
                }
                block = out.join(QLatin1Char('\n'));
            } else if (const auto level = headingLevel(line)) {
                block = QString(*level, QLatin1Char('#')) + QLatin1Char(' ')
                    + inlineMarkdown(line.start, line.length, true).trimmed();
                ++i;
            } else {
                QStringList out;
                while (i < count && !m_lines[size_t(i)].text.trimmed().isEmpty()) {
                    const Line& l = m_lines[size_t(i++)];
                    out.append(inlineMarkdown(l.start, l.length, false));
                }
                block = out.join(QLatin1Char('\n'));
            }
            block = block.trimmed();
            if (!block.isEmpty())
                blocks.append(block);
        }
        return blocks.join(QStringLiteral("\n\n"));
    }

private:
    void splitLines()
    {
        qsizetype position = 0;
        while (position < m_text.size()) {
            qsizetype end = m_text.indexOf(QLatin1Char('\n'), position);
            const qsizetype fullEnd = end < 0 ? m_text.size() : end + 1;
            if (end < 0)
                end = m_text.size();
            m_lines.push_back(Line{m_text.mid(position, end - position), position, end - position, fullEnd - position});
            position = fullEnd;
        }
    }

    std::optional<qsizetype> anchor(const Line& line) const
    {
        if (line.length > 0) {
            for (qsizetype i = 0; i < line.length; ++i)
                if (!line.text[i].isSpace())
                    return line.start + i;
            return line.start;
        }
        if (line.fullLength > 0)
            return line.start;
        return std::nullopt;
    }

    bool isCodeBlockLine(const Line& line) const
    {
        const auto a = anchor(line);
        return a && isMonospace(m_chars[size_t(*a)])
            && std::abs(firstLineHeadIndent(m_blocks[size_t(*a)]) - kCodeIndent) <= kCodeTolerance;
    }

    static bool isRuleLine(const Line& line)
    {
        const QString trimmed = line.text.trimmed();
        if (trimmed.size() < 3)
            return false;
        for (QChar c : trimmed)
            if (c != QChar(0x2500))
                return false;
        return true;
    }

    std::optional<ListDescriptor> listDescriptor(const Line& line) const
    {
        if (line.text.isEmpty() || line.text.trimmed().isEmpty())
            return std::nullopt;
        ListDescriptor d;
        qsizetype markerEnd = 0;
        if (line.text[0] == QChar(0x2022)) {
            markerEnd = 1;
            d.marker = QStringLiteral("-");
        } else {
            while (markerEnd < line.text.size() && line.text[markerEnd] >= QLatin1Char('0') && line.text[markerEnd] <= QLatin1Char('9'))
                ++markerEnd;
            if (markerEnd == 0 || markerEnd >= line.text.size() || line.text[markerEnd] != QLatin1Char('.'))
                return std::nullopt;
            ++markerEnd;
            d.ordered = true;
            d.marker = line.text.left(markerEnd);
        }
        qsizetype prefix = markerEnd;
        while (prefix < line.text.size() && (line.text[prefix] == QLatin1Char(' ') || line.text[prefix] == QLatin1Char('\t')))
            ++prefix;
        const auto a = anchor(line);
        const qreal indent = a ? firstLineHeadIndent(m_blocks[size_t(*a)]) : 0;
        d.depth = std::max(0, int(std::round(indent / kListLevelStep)));
        const qsizetype skip = std::min(prefix, line.length);
        d.start = line.start + skip;
        d.length = std::max<qsizetype>(0, line.length - skip);
        return d;
    }

    bool quoteStyle(qsizetype anchorIndex) const
    {
        const QTextBlockFormat& block = m_blocks[size_t(anchorIndex)];
        const qreal first = firstLineHeadIndent(block);
        return first >= kQuoteIndent && std::abs(block.leftMargin() - first) < kQuoteHeadTolerance;
    }

    bool isQuoteLine(const Line& line) const
    {
        const auto a = anchor(line);
        return a && !isCodeBlockLine(line) && !listDescriptor(line) && quoteStyle(*a);
    }

    // Runs of equal value over the content range; a run counts when its text is not blank.
    template <typename Value>
    std::optional<int> levelPass(const Line& line, Value valueAt) const
    {
        std::optional<int> level;
        bool counted = false;
        qsizetype runStart = line.start;
        const qsizetype end = line.start + line.length;
        for (qsizetype i = line.start + 1; i <= end; ++i) {
            if (i < end && valueAt(i) == valueAt(runStart))
                continue;
            if (!m_text.mid(runStart, i - runStart).trimmed().isEmpty()) {
                const std::optional<int> value = valueAt(runStart);
                if (!value || (level && *level != *value))
                    return std::nullopt;
                level = value;
                counted = true;
            }
            runStart = i;
        }
        return counted ? level : std::nullopt;
    }

    std::optional<int> headingLevel(const Line& line) const
    {
        if (line.text.trimmed().isEmpty() || isCodeBlockLine(line) || isRuleLine(line) || listDescriptor(line)
            || isQuoteLine(line) || line.length == 0)
            return std::nullopt;
        const auto byAttribute = levelPass(line, [&](qsizetype i) -> std::optional<int> {
            const QVariant value = m_chars[size_t(i)].property(kJournalHeadingLevelProperty);
            bool ok = false;
            const int level = value.toInt(&ok);
            if (!value.isValid() || !ok || level < 1 || level > 6)
                return std::nullopt;
            return level;
        });
        if (byAttribute)
            return byAttribute;
        return levelPass(line, [&](qsizetype i) -> std::optional<int> {
            const QTextCharFormat& format = m_chars[size_t(i)];
            if (isMonospace(format) || !(format.hasProperty(QTextFormat::FontPixelSize) || format.hasProperty(QTextFormat::FontPointSize)))
                return std::nullopt;
            return journalHeadingLevel(format.font(), kHeadingTolerance);
        });
    }

    QString inlineMarkdown(qsizetype start, qsizetype length, bool headingMode) const
    {
        std::vector<SemanticRun> runs;
        for (qsizetype i = start; i < start + length; ++i) {
            const QTextCharFormat& format = m_chars[size_t(i)];
            SemanticRun run;
            run.text = m_text.mid(i, 1);
            const bool hasLink = format.isAnchor() && !format.anchorHref().isEmpty();
            if (!headingMode) {
                run.bold = isBold(format);
                run.italic = isItalic(format);
                if (!hasLink && isMonospace(format)
                    && std::abs(firstLineHeadIndent(m_blocks[size_t(i)]) - kCodeIndent) > kCodeTolerance) {
                    run.code = true;
                    run.bold = run.italic = false;
                }
            }
            if (hasLink)
                run.link = format.anchorHref();
            if (!runs.empty() && runs.back().sameStyle(run))
                runs.back().text += run.text;
            else
                runs.push_back(std::move(run));
        }
        QString out;
        for (size_t r = 0; r < runs.size();) {
            if (!runs[r].link) {
                out += formatted(runs[r++]);
                continue;
            }
            const QString link = *runs[r].link;
            out += QLatin1Char('[');
            while (r < runs.size() && runs[r].link == link)
                out += formatted(runs[r++]);
            out += QStringLiteral("](<") + link + QStringLiteral(">)");
        }
        return out;
    }

    static QString formatted(const SemanticRun& run)
    {
        if (run.code) {
            int longest = 0, current = 0;
            for (QChar c : run.text) {
                current = c == QLatin1Char('`') ? current + 1 : 0;
                longest = std::max(longest, current);
            }
            const QString fence(longest + 1, QLatin1Char('`'));
            if (run.text.startsWith(QLatin1Char(' ')) || run.text.endsWith(QLatin1Char(' ')) || longest > 0)
                return fence + QLatin1Char(' ') + run.text + QLatin1Char(' ') + fence;
            return fence + run.text + fence;
        }
        if (run.bold || run.italic) {
            qsizetype lead = 0, trail = run.text.size();
            while (lead < trail && run.text[lead].isSpace())
                ++lead;
            while (trail > lead && run.text[trail - 1].isSpace())
                --trail;
            if (lead == trail)
                return AttributedStringToMarkdown::escapeMarkdown(run.text);
            const QString marker = run.bold && run.italic ? QStringLiteral("***")
                : run.bold                               ? QStringLiteral("**")
                                                         : QStringLiteral("*");
            return AttributedStringToMarkdown::escapeMarkdown(run.text.left(lead)) + marker
                + AttributedStringToMarkdown::escapeMarkdown(run.text.mid(lead, trail - lead)) + marker
                + AttributedStringToMarkdown::escapeMarkdown(run.text.mid(trail));
        }
        return AttributedStringToMarkdown::escapeMarkdown(run.text);
    }

    QString m_text;
    std::vector<QTextCharFormat> m_chars;
    std::vector<QTextBlockFormat> m_blocks;
    std::vector<Line> m_lines;
    QTextCharFormat m_lastFormat;
    QTextBlockFormat m_lastBlock;
};

} // namespace

std::optional<int> journalHeadingLevel(const QFont& font, qreal tolerance)
{
    if (font.fixedPitch() || QFontInfo(font).fixedPitch())
        return std::nullopt;
    static const qreal sizes[] = {27, 23.5, 20.5, 18.5, 17, 16};
    const qreal size = fontSize(font);
    std::optional<int> best;
    qreal bestDistance = 0;
    for (int level = 1; level <= 6; ++level) {
        const qreal distance = std::abs(size - sizes[level - 1]);
        if (distance <= tolerance && (!best || distance < bestDistance)) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

QString AttributedStringToMarkdown::escapeMarkdown(const QString& text)
{
    static const QString special = QStringLiteral("\\`*_{}[]()#+-!>|");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString AttributedStringToMarkdown::convert(const QTextDocument& document)
{
    return Converter(document).convert();
}

} // namespace velmor
