#pragma once
// Styled text of the declarative Markdown views: a string with runs of optional attributes
// (font, link, colour, paragraph spacing). An attribute a run does not set is left to the
// view that shows the text (its base font and colour).
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QTextDocument;

namespace velmor {

struct StyledAttributes {
    std::optional<QFont> font;
    std::optional<QUrl> link;
    std::optional<QColor> foreground;
    /// Spacing after the paragraph that the run's line feed ends.
    std::optional<qreal> paragraphSpacing;

    /// `other`'s values replace ours where it sets one; the rest of ours stay.
    StyledAttributes mergedWith(const StyledAttributes& other) const;
    bool isEmpty() const { return !font && !link && !foreground && !paragraphSpacing; }
    bool operator==(const StyledAttributes& other) const;
};

class StyledText {
public:
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        StyledAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    StyledText() = default;
    explicit StyledText(const QString& text, const StyledAttributes& attributes = {});

    const QString& string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<Run>& runs() const { return m_runs; }

    void append(const QString& text, const StyledAttributes& attributes = {});
    void append(const StyledText& other);
    StyledText& operator+=(const StyledText& other) { append(other); return *this; }

    const StyledAttributes& attributesAt(qsizetype index) const;
    /// Merges `attributes` over every run (their values win).
    void mergeAttributes(const StyledAttributes& attributes);
    StyledText mid(qsizetype start, qsizetype length) const;

    /// One QTextDocument block per "\n"-separated paragraph, char formats per run, links as
    /// anchors.
    void toTextDocument(QTextDocument& document) const;

    bool operator==(const StyledText&) const = default;

private:
    void pushRun(qsizetype start, qsizetype length, const StyledAttributes& attributes);
    QString m_text;
    QList<Run> m_runs;
};

} // namespace velmor
