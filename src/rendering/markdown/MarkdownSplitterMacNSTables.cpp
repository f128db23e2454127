// Code-block and table chunks: a code block yields its language and code, a table a typed
// dataset with formula sources in place of their placeholders.
#include "rendering/markdown/MarkdownPrinter.h"
#include "rendering/markdown/MarkdownSplitInternals.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace velmor {

using namespace markdown_detail;

namespace {

QString cellText(CmarkNode cell, const InlineFormulaTable& formulas)
{
    const CmarkNode first = cell.firstChild();
    const bool single = first && !first.next() && first.kind() == CmarkNodeKind::Text;
    QString text = single ? first.literal() : PlainTextVisitor::plainText(cell);
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    return MarkdownSplitterMacNS::restoreFormulaSources(text, formulas);
}

QString columnName(CmarkNode cell, qsizetype column, const InlineFormulaTable& formulas)
{
    const QString text = cellText(cell, formulas);
    return text.isEmpty() ? QStringLiteral("col") + QString::number(column) : text;
}

std::optional<std::int64_t> parseInteger(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j].unicode() < '0' || text[j].unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const std::int64_t value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::optional<double> parseDouble(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F || c.unicode() == 0)
            return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    // The C library's own syntax (exponents, hexadecimal, inf, nan) in the C locale, whatever
    // the locale of the process is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (bytes.isEmpty() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    // strtod skips leading whitespace, which a trimmed cell no longer has.
    return value;
}

} // namespace

namespace markdown_detail {

namespace {

QString delimiterCell(CmarkTableAlignment alignment)
{
    switch (alignment) {
    case CmarkTableAlignment::Left: return QStringLiteral(":--");
    case CmarkTableAlignment::Center: return QStringLiteral(":-:");
    case CmarkTableAlignment::Right: return QStringLiteral("--:");
    case CmarkTableAlignment::None: break;
    }
    return QStringLiteral("---");
}

// Appends one printed row and hands each cell's plain text (trimmed, formulas restored)
// to `cellText`; the common cell of one plain text node is read once for both.
template <typename CellText>
void walkRow(CmarkNode row, int columns, const InlineFormulaTable& formulas, QString& printed, CellText&& cellTextOut)
{
    printed += QLatin1Char('|');
    int count = 0;
    for (CmarkNode cell = row.firstChild(); cell; cell = cell.next()) {
        if (cell.kind() != CmarkNodeKind::TableCell)
            continue;
        const CmarkNode first = cell.firstChild();
        QString markdown;
        QString plain;
        if (first && !first.next() && first.kind() == CmarkNodeKind::Text) {
            const QString literal = first.literal();
            markdown = MarkdownPrinter::isPlainCellText(literal) ? literal : MarkdownPrinter::cellMarkdown(cell);
            plain = literal;
        } else {
            markdown = MarkdownPrinter::cellMarkdown(cell);
            plain = PlainTextVisitor::plainText(cell);
        }
        if (!plain.isEmpty() && (plain.front().isSpace() || plain.back().isSpace()))
            plain = plain.trimmed();
        cellTextOut(count, MarkdownSplitterMacNS::restoreFormulaSources(plain, formulas));
        if (!markdown.isEmpty()) {
            printed += QLatin1Char(' ');
            printed += markdown;
        }
        printed += QStringLiteral(" |");
        ++count;
    }
    for (; count < columns; ++count)
        printed += QStringLiteral(" |");
}

} // namespace

DynamicDataset makeTableChunkDataset(CmarkNode table, const InlineFormulaTable& formulas)
{
    using S = MarkdownSplitterMacNS;
    CmarkNode headerRow;
    std::vector<CmarkNode> bodyRows;
    for (CmarkNode row = table.firstChild(); row; row = row.next()) {
        if (row.kind() != CmarkNodeKind::TableRow)
            continue;
        if (!headerRow && row.isTableHeaderRow())
            headerRow = row;
        else
            bodyRows.push_back(row);
    }
    const std::vector<CmarkTableAlignment> alignments = table.tableAlignments();
    int headerCells = 0;
    for (CmarkNode cell = headerRow.firstChild(); cell; cell = cell.next())
        headerCells += cell.kind() == CmarkNodeKind::TableCell ? 1 : 0;
    const int columns = std::max<int>(int(alignments.size()), headerCells);

    QString printed;
    printed.reserve(64 * qsizetype(bodyRows.size() + 2));
    QStringList names;
    auto nameCells = [&](int j, const QString& text) {
        names << (text.isEmpty() ? QStringLiteral("col") + QString::number(j) : text);
    };
    walkRow(headerRow, columns, formulas, printed, nameCells);
    printed += QStringLiteral("\n|");
    for (int i = 0; i < columns; ++i)
        printed += delimiterCell(i < int(alignments.size()) ? alignments[size_t(i)] : CmarkTableAlignment::None) + QLatin1Char('|');

    DynamicDataset dataset;
    const bool firstRowNames = names.isEmpty() && !bodyRows.empty();
    for (size_t r = 0; r < bodyRows.size(); ++r) {
        printed += QLatin1Char('\n');
        if (r == 0 && firstRowNames) {
            walkRow(bodyRows[r], columns, formulas, printed, nameCells);
            continue;
        }
        if (names.isEmpty())
            names << QStringLiteral("x");
        std::map<QString, JSONValue> row;
        walkRow(bodyRows[r], columns, formulas, printed, [&](int j, const QString& text) {
            const QString key = j < names.size() ? names[j] : QStringLiteral("col") + QString::number(j);
            row[key] = S::parseCellValue(text);
        });
        dataset.rows.push_back(std::move(row));
    }
    if (names.isEmpty())
        names << QStringLiteral("x");
    dataset.xField = names.front();
    for (const auto& row : dataset.rows)
        dataset.rowValuesAreNumeric = dataset.rowValuesAreNumeric && S::isNumericRow(row, dataset.xField);
    dataset.rawContent = S::restoreFormulaSources(printed, formulas);
    return dataset;
}

} // namespace markdown_detail

MarkdownChunkMacNS::Code MarkdownSplitterMacNS::codeChunkContent(CmarkNode codeBlock, const InlineFormulaTable& formulas)
{
    // Taken from the node itself rather than from printed Markdown: a fence of four or more
    // backticks, or code holding a fence line, survives unchanged.
    MarkdownChunkMacNS::Code code;
    const QString info = restoreFormulaSources(trimSpacesAndTabs(codeBlock.fenceInfo()).toString(), formulas);
    if (!info.isEmpty())
        code.language = info;
    QString content = codeBlock.literal();
    if (content.endsWith(QLatin1Char('\n')))
        content.chop(1);
    // The line-based formula scan can miss a fence that cmark-gfm reads differently (an
    // indented closing line, for one); the code still shows what was written.
    code.content = restoreFormulaSources(content, formulas);
    return code;
}

DynamicDataset MarkdownSplitterMacNS::makeTableDataset(CmarkNode table, const QString& printedMarkdown,
                                                       const InlineFormulaTable& formulas)
{
    const CmarkTable parts(table);
    QStringList names;
    for (size_t j = 0; j < parts.headerCells.size(); ++j)
        names << columnName(parts.headerCells[j], qsizetype(j), formulas);
    size_t firstDataRow = 0;
    if (names.isEmpty() && !parts.bodyRows.empty()) {
        const std::vector<CmarkNode> cells = CmarkTable::cellsOf(parts.bodyRows.front());
        for (size_t j = 0; j < cells.size(); ++j)
            names << columnName(cells[j], qsizetype(j), formulas);
        firstDataRow = 1;
    }
    if (names.isEmpty())
        names << QStringLiteral("x");

    DynamicDataset dataset;
    dataset.xField = names.front();
    for (size_t r = firstDataRow; r < parts.bodyRows.size(); ++r) {
        std::map<QString, JSONValue> row;
        qsizetype j = 0;
        for (CmarkNode cell : parts.bodyRows[r].children()) {
            if (cell.kind() != CmarkNodeKind::TableCell)
                continue;
            const QString key = j < names.size() ? names[j] : QStringLiteral("col") + QString::number(j);
            row[key] = parseCellValue(cellText(cell, formulas));
            ++j;
        }
        dataset.rowValuesAreNumeric = dataset.rowValuesAreNumeric && isNumericRow(row, dataset.xField);
        dataset.rows.push_back(std::move(row));
    }
    dataset.rawContent = restoreFormulaSources(printedMarkdown, formulas);
    return dataset;
}

JSONValue MarkdownSplitterMacNS::parseCellValue(const QString& text)
{
    const bool alreadyTrimmed = text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace());
    const QString trimmed = alreadyTrimmed ? text : text.trimmed();
    if (trimmed.isEmpty())
        return JSONValue::null();
    // Only text that starts like a number (digits, sign, point, "inf", "nan") can be one.
    const char16_t first = trimmed.front().unicode();
    const bool numeric = (first >= u'0' && first <= u'9') || first == u'+' || first == u'-' || first == u'.'
        || first == u'i' || first == u'I' || first == u'n' || first == u'N';
    if (numeric) {
        if (std::optional<std::int64_t> integer = parseInteger(trimmed))
            return JSONValue::fromInt(*integer);
        if (std::optional<double> number = parseDouble(trimmed))
            return JSONValue::fromDouble(*number);
    }
    if (trimmed.size() == 4 && trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return JSONValue::fromBool(true);
    if (trimmed.size() == 5 && trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return JSONValue::fromBool(false);
    return JSONValue::fromString(trimmed);
}

bool MarkdownSplitterMacNS::isNumericRow(const std::map<QString, JSONValue>& row, const QString& xField)
{
    for (const auto& [key, value] : row)
        if (key != xField && !value.isNumber())
            return false;
    return true;
}

} // namespace velmor
