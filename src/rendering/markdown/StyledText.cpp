#include "rendering/markdown/StyledText.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace velmor {

StyledAttributes StyledAttributes::mergedWith(const StyledAttributes& other) const
{
    StyledAttributes merged = *this;
    if (other.font)
        merged.font = other.font;
    if (other.link)
        merged.link = other.link;
    if (other.foreground)
        merged.foreground = other.foreground;
    if (other.paragraphSpacing)
        merged.paragraphSpacing = other.paragraphSpacing;
    return merged;
}

bool StyledAttributes::operator==(const StyledAttributes& other) const
{
    return font == other.font && link == other.link && foreground == other.foreground
        && paragraphSpacing == other.paragraphSpacing;
}

StyledText::StyledText(const QString& text, const StyledAttributes& attributes)
{
    append(text, attributes);
}

void StyledText::pushRun(qsizetype start, qsizetype length, const StyledAttributes& attributes)
{
    if (length <= 0)
        return;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes && m_runs.last().start + m_runs.last().length == start) {
        m_runs.last().length += length;
        return;
    }
    m_runs.append(Run{start, length, attributes});
}

void StyledText::append(const QString& text, const StyledAttributes& attributes)
{
    const qsizetype start = m_text.size();
    m_text += text;
    pushRun(start, text.size(), attributes);
}

void StyledText::append(const StyledText& other)
{
    const qsizetype offset = m_text.size();
    m_text += other.m_text;
    for (const Run& run : other.m_runs)
        pushRun(offset + run.start, run.length, run.attributes);
}

const StyledAttributes& StyledText::attributesAt(qsizetype index) const
{
    static const StyledAttributes none;
    for (const Run& run : m_runs)
        if (index >= run.start && index < run.start + run.length)
            return run.attributes;
    return none;
}

void StyledText::mergeAttributes(const StyledAttributes& attributes)
{
    StyledText merged;
    for (const Run& run : m_runs)
        merged.append(m_text.mid(run.start, run.length), run.attributes.mergedWith(attributes));
    *this = std::move(merged);
}

StyledText StyledText::mid(qsizetype start, qsizetype length) const
{
    StyledText result;
    const qsizetype end = std::min(m_text.size(), start + length);
    for (const Run& run : m_runs) {
        const qsizetype from = std::max(start, run.start);
        const qsizetype to = std::min(end, run.start + run.length);
        if (from < to)
            result.append(m_text.mid(from, to - from), run.attributes);
    }
    return result;
}

void StyledText::toTextDocument(QTextDocument& document) const
{
    document.clear();
    QTextCursor cursor(&document);
    for (const Run& run : m_runs) {
        QTextCharFormat format;
        if (run.attributes.font)
            format.setFont(*run.attributes.font);
        if (run.attributes.foreground)
            format.setForeground(*run.attributes.foreground);
        if (run.attributes.link) {
            format.setAnchor(true);
            format.setAnchorHref(run.attributes.link->toString());
        }
        const QStringList lines = m_text.mid(run.start, run.length).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                QTextBlockFormat block;
                if (run.attributes.paragraphSpacing)
                    block.setBottomMargin(*run.attributes.paragraphSpacing);
                cursor.mergeBlockFormat(block);
                cursor.insertBlock();
            }
            if (!lines[i].isEmpty())
                cursor.insertText(lines[i], format);
        }
    }
}

} // namespace velmor
