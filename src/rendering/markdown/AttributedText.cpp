#include "rendering/markdown/AttributedText.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>

namespace velmor {

bool TextAttributes::operator==(const TextAttributes& other) const
{
    return attachment == other.attachment && foreground == other.foreground && link == other.link
        && paragraphStyle == other.paragraphStyle && font == other.font;
}

AttributedText::AttributedText(const QString& text, const TextAttributes& attributes)
{
    append(text, attributes);
}

AttributedText::AttributedText(const QString& text, SharedTextAttributes attributes)
{
    if (text.isEmpty())
        return;
    m_text = text;
    m_runs.append(Run{0, text.size(), std::move(attributes)});
}

AttributedText AttributedText::attachment(std::shared_ptr<const TextAttachment> image, TextAttributes attributes)
{
    attributes.attachment = std::move(image);
    return AttributedText(QString(kAttachmentCharacter), attributes);
}

void AttributedText::append(QStringView text, const TextAttributes& attributes)
{
    if (text.isEmpty())
        return;
    if (!m_runs.isEmpty() && *m_runs.last().attributes == attributes) {
        m_text += text;
        m_runs.last().length += text.size();
        return;
    }
    append(text, SharedTextAttributes(attributes));
}

void AttributedText::append(QStringView text, const SharedTextAttributes& attributes)
{
    if (text.isEmpty())
        return;
    const qsizetype start = m_text.size();
    m_text += text;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().length += text.size();
    else
        m_runs.append(Run{start, text.size(), attributes});
}

void AttributedText::append(const AttributedText& other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        *this = other;
        return;
    }
    const qsizetype offset = m_text.size();
    const qsizetype join = m_runs.size() - 1;
    m_text += other.m_text;
    // No exact reserve here: a text built by many appends would reallocate on every one.
    for (const Run& run : other.m_runs)
        m_runs.append(Run{run.start + offset, run.length, run.attributes});
    mergeRuns(join, join + 2);
}

const TextAttributes& AttributedText::attributesAt(qsizetype index, const Run** run) const
{
    static const TextAttributes none;
    if (index < 0 || index >= m_text.size() || m_runs.isEmpty()) {
        if (run)
            *run = nullptr;
        return none;
    }
    auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), index,
                               [](qsizetype i, const Run& r) { return i < r.start; });
    --it;
    if (run)
        *run = &*it;
    return *it->attributes;
}

qsizetype AttributedText::splitAt(qsizetype position)
{
    if (position <= 0)
        return 0;
    if (position >= m_text.size())
        return m_runs.size();
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), position,
                               [](qsizetype i, const Run& r) { return i < r.start; });
    const qsizetype index = (it - m_runs.begin()) - 1;
    Run& run = m_runs[index];
    if (run.start == position)
        return index;
    Run tail{position, run.end() - position, run.attributes};
    run.length = position - run.start;
    m_runs.insert(index + 1, tail);
    return index + 1;
}

void AttributedText::mergeRuns(qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min<qsizetype>(to, m_runs.size());
    for (qsizetype i = from + 1; i < to;) {
        if (m_runs[i - 1].attributes == m_runs[i].attributes) {
            m_runs[i - 1].length += m_runs[i].length;
            m_runs.removeAt(i);
            --to;
        } else {
            ++i;
        }
    }
}

void AttributedText::setParagraphStyle(qsizetype start, qsizetype length, const ParagraphStyle& style)
{
    modifyAttributes(start, length, [&](TextAttributes& a) { a.paragraphStyle = style; });
}

AttributedText AttributedText::mid(qsizetype start, qsizetype length) const
{
    AttributedText result;
    start = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(start + length, start, m_text.size());
    if (end == start)
        return result;
    result.m_text = m_text.mid(start, end - start);
    const Run* first = nullptr;
    attributesAt(start, &first);
    for (const Run* run = first; run != m_runs.constData() + m_runs.size() && run->start < end; ++run) {
        const qsizetype s = std::max(run->start, start);
        const qsizetype e = std::min(run->end(), end);
        result.m_runs.append(Run{s - start, e - s, run->attributes});
    }
    return result;
}

void AttributedText::replace(qsizetype start, qsizetype length, const AttributedText& replacement)
{
    AttributedText result = mid(0, start);
    result.append(replacement);
    result.append(mid(start + length, m_text.size()));
    *this = std::move(result);
}

AttributedText AttributedText::trimmed() const
{
    qsizetype first = 0, last = m_text.size() - 1;
    while (first <= last && m_text.at(first).isSpace())
        ++first;
    while (last >= first && m_text.at(last).isSpace())
        --last;
    return mid(first, last - first + 1);
}

namespace {

QTextBlockFormat blockFormat(const ParagraphStyle& style)
{
    QTextBlockFormat format;
    if (style.lineSpacing > 0)
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(style.paragraphSpacing);
    format.setLeftMargin(style.headIndent);
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    format.setAlignment(style.alignment);
    format.setNonBreakableLines(style.clipsLines);
    return format;
}

QTextCharFormat charFormat(const TextAttributes& attributes)
{
    QTextCharFormat format;
    if (attributes.font)
        format.setFont(*attributes.font);
    if (attributes.foreground)
        format.setForeground(*attributes.foreground);
    if (attributes.link) {
        format.setAnchor(true);
        format.setAnchorHref(attributes.link->toString());
    }
    return format;
}

} // namespace

void AttributedText::toTextDocument(QTextDocument& document) const
{
    document.clear();
    QTextCursor cursor(&document);
    int images = 0;
    bool atParagraphStart = true;
    for (const Run& run : m_runs) {
        const QTextCharFormat format = charFormat(*run.attributes);
        qsizetype position = run.start;
        while (position < run.end()) {
            if (atParagraphStart) {
                const TextAttributes& first = attributesAt(position);
                cursor.setBlockFormat(first.paragraphStyle ? blockFormat(*first.paragraphStyle) : QTextBlockFormat());
                atParagraphStart = false;
            }
            const qsizetype newline = m_text.indexOf(QLatin1Char('\n'), position);
            const qsizetype pieceEnd = (newline >= 0 && newline < run.end()) ? newline : run.end();
            const QString piece = m_text.mid(position, pieceEnd - position);
            if (run.attributes->attachment && !piece.isEmpty()) {
                const TextAttachment& image = *run.attributes->attachment;
                for (qsizetype i = 0; i < piece.size(); ++i) {
                    const QUrl name(QStringLiteral("velmor-attachment:%1").arg(++images));
                    document.addResource(QTextDocument::ImageResource, name, image.image);
                    QTextImageFormat imageFormat;
                    imageFormat.merge(format);
                    imageFormat.setName(name.toString());
                    imageFormat.setWidth(image.bounds.width());
                    imageFormat.setHeight(image.bounds.height());
                    imageFormat.setVerticalAlignment(QTextCharFormat::AlignBaseline);
                    cursor.insertImage(imageFormat);
                }
            } else {
                cursor.insertText(piece, format);
            }
            position = pieceEnd;
            if (newline >= 0 && newline < run.end()) {
                cursor.insertBlock();
                ++position;
                atParagraphStart = true;
            }
        }
    }
}

} // namespace velmor
