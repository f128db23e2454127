#pragma once
// A parsed Markdown document as rich text with fixed fonts and colours, for output that
// leaves the chat view (rich-text copy, PDF export). Block layout comes from line feeds and
// paragraph formats (indents, spacing, tab stops).
//
// The text is built character by character with a char format and an optional paragraph
// style per character, so ranges can be restyled after they were written (emphasis adds a
// trait to every font inside it; lists and quotes indent what their children wrote).
// `toTextDocument` turns it into a QTextDocument: one block per line, the block format of
// the paragraph's first character.
#include "rendering/markdown/CmarkDocument.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>

#include <optional>
#include <vector>

class QTextDocument;

namespace velmor {

class MarkdownToAttributedString : public CmarkVisitor<int> {
public:
    struct ParagraphStyle {
        qreal firstLineHeadIndent = 0;
        qreal headIndent = 0;
        qreal lineSpacing = 0;
        qreal paragraphSpacing = 0;
        std::optional<qreal> tabStop;      // one left tab stop
        qreal defaultTabInterval = 0;
        bool operator==(const ParagraphStyle&) const = default;
    };

    struct Result {
        QString text;
        std::vector<QTextCharFormat> formats;               // one per character of `text`
        std::vector<std::optional<ParagraphStyle>> styles;  // one per character of `text`

        /// Replaces the document's content.
        void toTextDocument(QTextDocument& document) const;
    };

    /// Fonts and colours; `fromApplication` reads the palette (GUI thread).
    struct Theme {
        QColor label;
        QColor secondaryLabel;
        QColor tertiaryLabel;
        QColor link;
        static Theme fromApplication();
    };

    explicit MarkdownToAttributedString(Theme theme = Theme::fromApplication()) : m_theme(std::move(theme)) {}

    static Result render(CmarkNode document, Theme theme = Theme::fromApplication());
    static Result fromMarkdown(const QString& markdown, Theme theme = Theme::fromApplication());

    const Result& result() const { return m_out; }
    /// Deletes line feeds at the end until at most `n` remain.
    void trimTrailingNewlines(int n);

    static QFont bodyFont();
    static QFont headingFont(int level);
    static QFont monospacedFont();

protected:
    int visitBlockQuote(CmarkNode n) override;
    int visitCodeBlock(CmarkNode n) override;
    int visitHeading(CmarkNode n) override;
    int visitThematicBreak(CmarkNode n) override;
    int visitList(CmarkNode n) override;
    int visitParagraph(CmarkNode n) override;
    int visitCode(CmarkNode n) override;
    int visitEmph(CmarkNode n) override { return addTrait(n, false); }
    int visitStrong(CmarkNode n) override { return addTrait(n, true); }
    int visitLineBreak(CmarkNode) override { return append(QStringLiteral("\n"), QTextCharFormat()); }
    int visitSoftBreak(CmarkNode) override { return append(QStringLiteral("\n"), QTextCharFormat()); }
    int visitLink(CmarkNode n) override;
    int visitText(CmarkNode n) override { return append(n.literal(), bodyFormat()); }
    int visitHtmlBlock(CmarkNode) override { return 0; }
    int visitHtmlInline(CmarkNode) override { return 0; }
    int visitTooDeep(CmarkNode n) override { return append(PlainTextVisitor::plainText(n), bodyFormat()); }

private:
    QTextCharFormat bodyFormat() const;
    int append(const QString& text, const QTextCharFormat& format);
    void setStyle(qsizetype from, qsizetype to, const ParagraphStyle& style);
    int addTrait(CmarkNode n, bool bold);
    void renderItem(CmarkNode item, const QString& marker);
    void applyListStyle(qsizetype from, qsizetype to, const QString& marker);
    qsizetype length() const { return m_out.text.size(); }
    bool endsWith(const QString& suffix) const { return m_out.text.endsWith(suffix); }

    Theme m_theme;
    Result m_out;
    int m_listDepth = 0;
    bool m_isInsideListItem = false;
};

} // namespace velmor
