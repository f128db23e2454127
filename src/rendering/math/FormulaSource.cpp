#include "rendering/math/FormulaSource.h"

#include <QStringList>

namespace velmor {

namespace {

std::optional<QString> between(const QString& text, qsizetype open, qsizetype close)
{
    QString inner = text.mid(open, text.size() - open - close);
    if (inner.trimmed().isEmpty())
        return std::nullopt;
    return inner;
}

} // namespace

std::optional<QString> FormulaSource::extractDisplayFormula(const QString& blockText)
{
    const QString text = blockText.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u"$$") && text.endsWith(u"$$") && text.size() >= 4)
        return between(text, 2, 2);
    if (text.startsWith(u"\\[") && text.endsWith(u"\\]") && text.size() >= 4)
        return between(text, 2, 2);
    if (text.startsWith(u"\\begin{"))
        return text;
    return std::nullopt;
}

std::optional<QString> FormulaSource::extractInlineFormula(const QString& source)
{
    const QString text = source.trimmed();
    if (text.startsWith(u"\\(") && text.endsWith(u"\\)") && text.size() >= 4)
        return between(text, 2, 2);
    if (text.startsWith(u'$') && text.endsWith(u'$') && !text.startsWith(u"$$") && text.size() >= 3)
        return between(text, 1, 1);
    return std::nullopt;
}

QString FormulaSource::padTrailingLaTeXLineBreak(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    if (end < 3 || line.at(end - 1) != u'\\' || line.at(end - 2) != u'\\')
        return line;
    const QChar before = line.at(end - 3);
    if (before.isSpace() || before == u'\\')
        return line;
    QString padded = line;
    padded.insert(end - 2, u' ');
    return padded;
}

QString FormulaSource::padLaTeXLineBreaks(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = padTrailingLaTeXLineBreak(line);
    return lines.join(u'\n');
}

QString FormulaSource::replaceWideCommas(QString formula)
{
    formula.replace(QChar(0x3001), u',');
    formula.replace(QChar(0xFF0C), u',');
    return formula;
}

} // namespace velmor
