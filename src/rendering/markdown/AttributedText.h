#pragma once
// Styled text as the Markdown renderers build it: a string plus runs of attributes that
// cover it without gaps. It plays the part of an attributed string: attributes are looked
// up, added and replaced per range, equal neighbouring runs merge, and an image attachment
// occupies one U+FFFC character. `toTextDocument` turns it into a QTextDocument with
// QTextCharFormat runs and one QTextBlock per paragraph.
//
// Copies are cheap (implicitly shared string and run list), and so are runs: attributes are
// immutable and shared between the runs (and texts) that carry them.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QTextDocument;

namespace velmor {

/// An image standing in a line of text. `bounds` use the text system's convention (y up from
/// the baseline): x 0, y minus the distance from the baseline down to the image's lower
/// edge, width and height the size the image is drawn at.
struct TextAttachment {
    QImage image;
    QRectF bounds;
};

/// Layout of the paragraph a character belongs to; a paragraph takes the style of its first
/// character. Lengths in device-independent pixels.
struct ParagraphStyle {
    qreal lineSpacing = 0;
    qreal paragraphSpacing = 0;
    qreal firstLineHeadIndent = 0;
    qreal headIndent = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool clipsLines = false; // false: lines wrap at word boundaries
    bool operator==(const ParagraphStyle&) const = default;
};

struct TextAttributes {
    std::optional<QFont> font;
    std::optional<QColor> foreground;
    std::optional<QUrl> link;
    std::optional<ParagraphStyle> paragraphStyle;
    std::shared_ptr<const TextAttachment> attachment;

    bool operator==(const TextAttributes& other) const;
};

/// Attributes shared between runs; never changed once shared. Reads like the attributes
/// themselves (`*`, `->`, conversion to `const TextAttributes&`); equal when the attributes are.
class SharedTextAttributes {
public:
    SharedTextAttributes() : m_attributes(empty()) {}
    SharedTextAttributes(const TextAttributes& attributes) : m_attributes(std::make_shared<const TextAttributes>(attributes)) {}
    SharedTextAttributes(TextAttributes&& attributes)
        : m_attributes(std::make_shared<const TextAttributes>(std::move(attributes)))
    {
    }

    const TextAttributes& operator*() const { return *m_attributes; }
    const TextAttributes* operator->() const { return m_attributes.get(); }
    operator const TextAttributes&() const { return *m_attributes; }

    bool isSameObject(const SharedTextAttributes& other) const { return m_attributes == other.m_attributes; }
    bool operator==(const SharedTextAttributes& other) const
    {
        return m_attributes == other.m_attributes || *m_attributes == *other.m_attributes;
    }

private:
    static const std::shared_ptr<const TextAttributes>& empty()
    {
        static const std::shared_ptr<const TextAttributes> none = std::make_shared<const TextAttributes>();
        return none;
    }
    std::shared_ptr<const TextAttributes> m_attributes;
};

class AttributedText {
public:
    static constexpr QChar kAttachmentCharacter = QChar(0xFFFC);

    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        SharedTextAttributes attributes;
        qsizetype end() const { return start + length; }
        bool operator==(const Run& other) const = default;
    };

    AttributedText() = default;
    AttributedText(const QString& text, const TextAttributes& attributes);
    AttributedText(const QString& text, SharedTextAttributes attributes);
    static AttributedText attachment(std::shared_ptr<const TextAttachment> image, TextAttributes attributes);

    const QString& string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<Run>& runs() const { return m_runs; }

    void reserve(qsizetype characters, qsizetype runs)
    {
        m_text.reserve(characters);
        m_runs.reserve(runs);
    }

    void append(QStringView text, const TextAttributes& attributes);
    void append(const QString& text, const TextAttributes& attributes) { append(QStringView(text), attributes); }
    void append(QStringView text, const SharedTextAttributes& attributes);
    void append(const QString& text, const SharedTextAttributes& attributes) { append(QStringView(text), attributes); }
    void append(const AttributedText& other);

    /// The attributes at `index` and, through `run`, the whole run holding it.
    const TextAttributes& attributesAt(qsizetype index, const Run** run = nullptr) const;

    /// Calls `change` on the attributes of every run inside [start, start + length), cutting
    /// runs at the range's ends first.
    template <typename F>
    void modifyAttributes(qsizetype start, qsizetype length, F&& change)
    {
        if (length <= 0)
            return;
        const qsizetype first = splitAt(start);
        const qsizetype last = splitAt(start + length);
        // Runs that shared attributes before share the changed ones too.
        SharedTextAttributes previousOld, previousNew;
        for (qsizetype i = first; i < last; ++i) {
            SharedTextAttributes& shared = m_runs[i].attributes;
            if (i > first && shared.isSameObject(previousOld)) {
                shared = previousNew;
                continue;
            }
            previousOld = shared;
            TextAttributes changed = *shared;
            change(changed);
            shared = SharedTextAttributes(std::move(changed));
            previousNew = shared;
        }
        mergeRuns(first > 0 ? first - 1 : 0, last + 1);
    }
    void setParagraphStyle(qsizetype start, qsizetype length, const ParagraphStyle& style);
    void setParagraphStyle(const ParagraphStyle& style) { setParagraphStyle(0, length(), style); }

    AttributedText mid(qsizetype start, qsizetype length) const;
    void replace(qsizetype start, qsizetype length, const AttributedText& replacement);

    /// The text without leading and trailing whitespace and newlines, attributes kept.
    AttributedText trimmed() const;

    /// The text as a QTextDocument: one block per "\n"-separated paragraph with the
    /// paragraph style of its first character, QTextCharFormat runs, links as anchors and
    /// attachments as inline images registered as document resources.
    void toTextDocument(QTextDocument& document) const;

    bool operator==(const AttributedText&) const = default;

private:
    qsizetype splitAt(qsizetype position); // index of the run starting at position
    void mergeRuns(qsizetype from, qsizetype to);

    QString m_text;
    QList<Run> m_runs;
};

} // namespace velmor

// A run is two sizes and a shared pointer, none of which refers to its own address: growing a
// list of runs may move them as bytes instead of copying each shared pointer.
Q_DECLARE_TYPEINFO(velmor::AttributedText::Run, Q_RELOCATABLE_TYPE);
