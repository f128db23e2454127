#include "MultipartForm.h"

#include <QList>
#include <QPair>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>

namespace velmor::devservice {

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isBoundaryChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return QByteArrayView("'()+_,-./:=? ").contains(c);
}

std::optional<QString> utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A header value of the form `type; name=value; name="quoted value"`. Parameter names are
// lower-cased; a name given twice makes the value unreadable.
struct HeaderValue {
    QByteArray type;
    QList<QPair<QByteArray, QByteArray>> parameters;

    std::optional<QByteArray> parameter(const QByteArray& name) const
    {
        for (const auto& [key, value] : parameters)
            if (key == name)
                return value;
        return std::nullopt;
    }
};

std::optional<HeaderValue> parseHeaderValue(const QByteArray& text)
{
    HeaderValue result;
    qsizetype i = 0;
    const qsizetype end = text.size();
    auto skipSpace = [&] {
        while (i < end && isSpace(text.at(i)))
            ++i;
    };

    skipSpace();
    const qsizetype typeStart = i;
    while (i < end && text.at(i) != ';')
        ++i;
    result.type = text.mid(typeStart, i - typeStart).trimmed();
    if (result.type.isEmpty())
        return std::nullopt;

    while (i < end) {
        ++i; // the ';'
        skipSpace();
        if (i == end)
            break; // a trailing ';'
        const qsizetype nameStart = i;
        while (i < end && isTokenChar(text.at(i)))
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart).toLower();
        skipSpace();
        if (name.isEmpty() || i == end || text.at(i) != '=')
            return std::nullopt;
        ++i;
        skipSpace();
        QByteArray value;
        if (i < end && text.at(i) == '"') {
            ++i;
            bool closed = false;
            while (i < end) {
                const char c = text.at(i++);
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == end)
                        return std::nullopt;
                    value.append(text.at(i++));
                } else {
                    value.append(c);
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            const qsizetype valueStart = i;
            while (i < end && text.at(i) != ';' && !isSpace(text.at(i)))
                ++i;
            value = text.mid(valueStart, i - valueStart);
            if (value.isEmpty())
                return std::nullopt;
        }
        skipSpace();
        if (i < end && text.at(i) != ';')
            return std::nullopt;
        if (result.parameter(name))
            return std::nullopt;
        result.parameters.append({name, value});
    }
    return result;
}

// RFC 5987 `charset'language'percent-encoded`; only UTF-8 is read.
std::optional<QString> extendedValue(const QByteArray& value)
{
    const qsizetype firstQuote = value.indexOf('\'');
    const qsizetype secondQuote = firstQuote < 0 ? -1 : value.indexOf('\'', firstQuote + 1);
    if (secondQuote < 0 || value.left(firstQuote).toLower() != "utf-8")
        return std::nullopt;
    return utf8(QByteArray::fromPercentEncoding(value.mid(secondQuote + 1)));
}

bool fail(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
    return false;
}

// Reads the header block of one part into `part`.
bool readHeaders(const QByteArray& block, MultipartPart& part, QString* problem)
{
    bool sawDisposition = false;
    // The block comes without its final CR LF: every line but the last ends in CR.
    const QList<QByteArray> lines = block.isEmpty() ? QList<QByteArray>() : block.split('\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QByteArray line = lines.at(index);
        if (index + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return fail(problem, QStringLiteral("A part header line does not end in CR LF."));
            line.chop(1);
        }
        if (line.contains('\r'))
            return fail(problem, QStringLiteral("A part header line holds a stray CR."));
        if (line.isEmpty() || isSpace(line.at(0)))
            return fail(problem, QStringLiteral("A part header line is empty or folded."));
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon).toLower();
        if (name.isEmpty() || !std::all_of(name.cbegin(), name.cend(), isTokenChar))
            return fail(problem, QStringLiteral("A part header line has no valid name."));
        const QByteArray value = line.mid(colon + 1).trimmed();

        if (name == "content-disposition") {
            if (sawDisposition)
                return fail(problem, QStringLiteral("A part has two Content-Disposition headers."));
            sawDisposition = true;
            const std::optional<HeaderValue> disposition = parseHeaderValue(value);
            if (!disposition || disposition->type.toLower() != "form-data")
                return fail(problem, QStringLiteral("A part's Content-Disposition is not form-data."));
            const std::optional<QByteArray> fieldName = disposition->parameter("name");
            const std::optional<QString> decodedName = fieldName ? utf8(*fieldName) : std::nullopt;
            if (!decodedName || decodedName->isEmpty())
                return fail(problem, QStringLiteral("A part has no field name."));
            part.name = *decodedName;
            if (const auto extended = disposition->parameter("filename*")) {
                part.fileName = extendedValue(*extended);
                if (!part.fileName)
                    return fail(problem, QStringLiteral("A part's filename* is not UTF-8 text."));
            } else if (const auto plain = disposition->parameter("filename")) {
                part.fileName = utf8(*plain);
                if (!part.fileName)
                    return fail(problem, QStringLiteral("A part's file name is not UTF-8 text."));
            }
        } else if (name == "content-type") {
            part.contentType = value;
        } else if (name == "content-transfer-encoding") {
            const QByteArray encoding = value.toLower();
            if (encoding != "binary" && encoding != "8bit" && encoding != "7bit")
                return fail(problem, QStringLiteral("Content-Transfer-Encoding %1 is not supported.")
                                         .arg(QString::fromLatin1(encoding.left(40))));
        }
    }
    if (!sawDisposition)
        return fail(problem, QStringLiteral("A part has no Content-Disposition."));
    return true;
}

} // namespace

std::optional<QByteArray> MultipartForm::boundary(const QByteArray& contentType, QString* problem)
{
    const std::optional<HeaderValue> value = parseHeaderValue(contentType);
    if (!value || value->type.toLower() != "multipart/form-data") {
        fail(problem, QStringLiteral("The request body must be multipart/form-data."));
        return std::nullopt;
    }
    const std::optional<QByteArray> boundary = value->parameter("boundary");
    if (!boundary || boundary->isEmpty() || boundary->size() > 70 || boundary->endsWith(' ')
        || !std::all_of(boundary->cbegin(), boundary->cend(), isBoundaryChar)) {
        fail(problem, QStringLiteral("The multipart/form-data content type has no valid boundary."));
        return std::nullopt;
    }
    return *boundary;
}

std::optional<std::vector<MultipartPart>> MultipartForm::parse(const QByteArray& body, const QByteArray& boundary,
                                                               QString* problem)
{
    const QByteArray delimiter = "--" + boundary;
    const QByteArray innerDelimiter = crlf + delimiter;

    // A preamble before the first delimiter is allowed and skipped.
    qsizetype position = 0;
    if (!body.startsWith(delimiter)) {
        position = body.indexOf(innerDelimiter);
        if (position < 0) {
            fail(problem, QStringLiteral("The body holds no boundary."));
            return std::nullopt;
        }
        position += crlf.size();
    }

    std::vector<MultipartPart> parts;
    for (;;) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            return parts; // the closing delimiter; what follows is an epilogue
        while (position < body.size() && isSpace(body.at(position)))
            ++position;
        if (body.mid(position, 2) != crlf) {
            fail(problem, QStringLiteral("A boundary line does not end in CR LF."));
            return std::nullopt;
        }
        position += crlf.size();
        if (int(parts.size()) == maxParts) {
            fail(problem, QStringLiteral("The body holds more than %1 parts.").arg(maxParts));
            return std::nullopt;
        }

        // The header block ends at the first empty line; a part may have no headers at all.
        qsizetype contentStart = 0;
        QByteArray headerBlock;
        if (body.mid(position, 2) == crlf) {
            contentStart = position + 2;
        } else {
            const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
            if (headersEnd < 0 || headersEnd - position > maxHeaderBytes) {
                fail(problem, QStringLiteral("A part's headers are unterminated or too long."));
                return std::nullopt;
            }
            headerBlock = body.mid(position, headersEnd - position);
            contentStart = headersEnd + 4;
        }
        const qsizetype contentEnd = body.indexOf(innerDelimiter, contentStart);
        if (contentEnd < 0) {
            fail(problem, QStringLiteral("The body ends before its closing boundary."));
            return std::nullopt;
        }

        MultipartPart part;
        if (!readHeaders(headerBlock, part, problem))
            return std::nullopt;
        part.data = body.mid(contentStart, contentEnd - contentStart);
        parts.push_back(std::move(part));
        position = contentEnd + crlf.size();
    }
}

} // namespace velmor::devservice
