#include "MarkdownTestSupport.h"

#include <QStringList>

namespace velmor::markdowntest {

std::shared_ptr<const FormulaImage> FakeFormulaRendering::make(const QString& key, const QString& formula, qreal height)
{
    ++typesetCount;
    requests << key;
    if (formula.contains(QLatin1String("\\bad")))
        return nullptr;
    if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return it.value();
    auto image = std::make_shared<FormulaImage>();
    const qreal width = 4 + 6 * formula.size();
    image->image = QImage(QSize(int(width), int(height)), QImage::Format_ARGB32_Premultiplied);
    image->image.fill(Qt::transparent);
    image->bounds = QRectF(0, -3, width, height);
    m_cache.insert(key, image);
    return image;
}

std::shared_ptr<const FormulaImage> FakeFormulaRendering::renderBlock(const QString& blockText,
                                                                      std::optional<qreal> availableWidth,
                                                                      const FormulaStyle& style)
{
    QString formula = blockText.trimmed();
    if (formula.size() >= 4 && formula.startsWith(QLatin1String("$$")) && formula.endsWith(QLatin1String("$$")))
        formula = formula.mid(2, formula.size() - 4);
    if (formula.trimmed().isEmpty())
        return nullptr;
    const QString key = QStringLiteral("block|%1|%2|%3").arg(formula).arg(style.fontSize).arg(availableWidth.value_or(-1));
    return make(key, formula, 20);
}

std::shared_ptr<const FormulaImage> FakeFormulaRendering::renderInline(const QString& source, const FormulaStyle& style)
{
    const QString key = QStringLiteral("inline|%1|%2").arg(source).arg(style.fontSize);
    return make(key, source, 12);
}

MarkdownTextStyle testStyle()
{
    MarkdownTextStyle style = MarkdownTextStyle::fromApplication();
    style.labelColor = QColor(20, 20, 20);
    style.linkColor = QColor(0, 0, 238);
    style.ruleColor = QColor(128, 128, 128, 26);
    return style;
}

namespace {

QString number(qreal value)
{
    return QString::number(value, 'g', 6);
}

QString describeParagraph(const ParagraphStyle& p)
{
    QStringList parts;
    parts << QStringLiteral("ls") + number(p.lineSpacing) << QStringLiteral("ps") + number(p.paragraphSpacing);
    if (p.headIndent != 0 || p.firstLineHeadIndent != 0)
        parts << QStringLiteral("in") + number(p.firstLineHeadIndent) + QLatin1Char('/') + number(p.headIndent);
    if (p.alignment & Qt::AlignHCenter)
        parts << QStringLiteral("center");
    if (p.clipsLines)
        parts << QStringLiteral("clip");
    return parts.join(QLatin1Char(' '));
}

QString describeRun(const TextAttributes& a, const MarkdownTextStyle& style)
{
    QStringList tags;
    if (a.font) {
        if (a.font->fixedPitch())
            tags << QStringLiteral("mono");
        if (a.font->weight() >= QFont::Bold)
            tags << QStringLiteral("b");
        else if (a.font->weight() >= QFont::DemiBold)
            tags << QStringLiteral("sb");
        if (a.font->italic())
            tags << QStringLiteral("i");
        if (a.font->pixelSize() != 15)
            tags << QStringLiteral("px") + QString::number(a.font->pixelSize());
    } else {
        tags << QStringLiteral("nofont");
    }
    if (!a.foreground)
        tags << QStringLiteral("nocolor");
    else if (*a.foreground == style.linkColor)
        tags << QStringLiteral("linkcolor");
    else if (*a.foreground != style.labelColor)
        tags << QStringLiteral("color=") + a.foreground->name(QColor::HexArgb);
    if (a.link)
        tags << QStringLiteral("link=") + a.link->toString();
    if (a.attachment)
        tags << QStringLiteral("img=%1x%2@%3").arg(number(a.attachment->bounds.width()), number(a.attachment->bounds.height()),
                                                   number(a.attachment->bounds.y()));
    return tags.join(QLatin1Char(' '));
}

} // namespace

QString describe(const AttributedText& text, const MarkdownTextStyle& style)
{
    QString out;
    bool paragraphStart = true;
    for (const AttributedText::Run& run : text.runs()) {
        const QString tags = describeRun(*run.attributes, style);
        qsizetype position = run.start;
        while (position < run.end()) {
            if (paragraphStart) {
                const TextAttributes& first = text.attributesAt(position);
                out += QStringLiteral("¶") + (first.paragraphStyle ? describeParagraph(*first.paragraphStyle) : QStringLiteral("none"))
                    + QStringLiteral("| ");
                paragraphStart = false;
            }
            qsizetype newline = text.string().indexOf(QLatin1Char('\n'), position);
            const qsizetype pieceEnd = newline >= 0 && newline < run.end() ? newline : run.end();
            QString piece = text.string().mid(position, pieceEnd - position);
            piece.replace(AttributedText::kAttachmentCharacter, QStringLiteral("[obj]"));
            if (!piece.isEmpty())
                out += tags.isEmpty() ? piece : QLatin1Char('{') + tags + QLatin1Char('}') + piece + QStringLiteral("{/}");
            position = pieceEnd;
            if (newline >= 0 && newline < run.end()) {
                if (!tags.isEmpty())
                    out += QLatin1Char('{') + tags + QStringLiteral("}⏎{/}");
                out += QLatin1Char('\n');
                ++position;
                paragraphStart = true;
            }
        }
    }
    return out;
}

QString describe(const std::vector<MarkdownChunkMacNS>& chunks, const MarkdownTextStyle& style)
{
    QString out;
    for (const MarkdownChunkMacNS& chunk : chunks) {
        switch (chunk.kind()) {
        case MarkdownChunkMacNS::Kind::inline_:
            out += QStringLiteral("=== inline\n") + describe(chunk.inlineText(), style) + QLatin1Char('\n');
            break;
        case MarkdownChunkMacNS::Kind::standalone:
            out += QStringLiteral("=== standalone\n") + chunk.standaloneMarkdown() + QLatin1Char('\n');
            break;
        case MarkdownChunkMacNS::Kind::code:
            out += QStringLiteral("=== code ") + chunk.code().language.value_or(QStringLiteral("(none)")) + QLatin1Char('\n')
                + chunk.code().content + QLatin1Char('\n');
            break;
        case MarkdownChunkMacNS::Kind::table: {
            const DynamicDataset& ds = chunk.table();
            out += QStringLiteral("=== table x=%1 numeric=%2\n").arg(ds.xField, ds.rowValuesAreNumeric ? "true" : "false");
            for (const auto& row : ds.rows) {
                QStringList cells;
                for (const auto& [key, value] : row)
                    cells << key + QLatin1Char('=') + value.debugText();
                out += QStringLiteral("row ") + cells.join(QStringLiteral(", ")) + QLatin1Char('\n');
            }
            out += ds.rawContent + QLatin1Char('\n');
            break;
        }
        }
    }
    return out;
}

} // namespace velmor::markdowntest
