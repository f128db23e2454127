#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

namespace velmor {

// Text with character formats: what the highlighter produces and the code views draw (hand the
// formats to QTextLayout::setFormats, or apply them to a QTextDocument with a cursor). The
// formats are sorted and do not overlap; plain text has none.
struct HighlightedText {
    QString text;
    QList<QTextLayout::FormatRange> formats;

    static HighlightedText plain(const QString& text) { return {text, {}}; }

    // The part [position, position + length) with the formats that fall in it, moved to start at 0.
    HighlightedText mid(qsizetype position, qsizetype length) const;

    friend bool operator==(const HighlightedText& a, const HighlightedText& b)
    {
        return a.text == b.text && a.formats == b.formats;
    }
};

} // namespace velmor
