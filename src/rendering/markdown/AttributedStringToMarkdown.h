#pragma once
// Rich text of a journal text block (a QTextDocument as the block editor holds it) back to
// Markdown. Headings, lists, quotes, code blocks and rules are recognised from what the
// editor's renderer put on the text (fonts, block indents, marker characters, the heading
// level property); emphasis, inline code and links from the character formats.
#include <QFont>
#include <QString>
#include <QTextFormat>

#include <optional>

class QTextDocument;

namespace velmor {

/// The character-format property under which the journal editor marks heading text with its
/// level (1...6); the editor's name for it is "journal.headingLevel".
inline constexpr int kJournalHeadingLevelProperty = QTextFormat::UserProperty + 0x4A48;

/// The journal heading level whose size (27, 23.5, 20.5, 18.5, 17, 16 for levels 1...6) is
/// nearest to the font's size and within `tolerance`; the lower level on a tie; none for a
/// monospaced font.
std::optional<int> journalHeadingLevel(const QFont& font, qreal tolerance);

class AttributedStringToMarkdown {
public:
    static QString convert(const QTextDocument& document);
    static QString escapeMarkdown(const QString& text);
};

} // namespace velmor
