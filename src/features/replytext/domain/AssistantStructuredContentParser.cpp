#include "features/replytext/domain/AssistantStructuredContentParser.h"

#include "features/documents/domain/TrimmedNonEmpty.h"
#include "features/replytext/domain/AssistantActions.h"
#include "features/replytext/domain/ReplyDirectives.h"
#include "features/replytext/domain/ReplyLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velmor {

namespace {

bool isHorizontalWhitespace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QStringView trimHorizontalWhitespace(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalWhitespace(line[begin]))
        ++begin;
    while (end > begin && isHorizontalWhitespace(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

const QRegularExpression& headingExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("^#{2,}\\s*IMAGE_GROUP\\s*[:\\x{FF1A}]"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// The text after the heading's colon, or nothing when the line is no heading.
std::optional<QString> headingRemainder(QStringView line)
{
    const QStringView trimmed = trimHorizontalWhitespace(line);
    // Cheap pre-check: most lines do not start with "##".
    if (trimmed.size() < 2 || trimmed[0] != QLatin1Char('#') || trimmed[1] != QLatin1Char('#'))
        return std::nullopt;
    const QRegularExpressionMatch match = headingExpression().match(trimmed.toString());
    if (!match.hasMatch())
        return std::nullopt;
    return trimmed.mid(match.capturedEnd()).toString();
}

QString normalizeTypographicQuotes(QString text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0xFF02:
            c = QLatin1Char('"');
            break;
        case 0x2018:
        case 0x2019:
            c = QLatin1Char('\'');
            break;
        default:
            break;
        }
    }
    return text;
}

struct ScannedObject {
    QString text;
    qsizetype lineCount = 0;
};

std::optional<ScannedObject> scanJSONObject(const QString& candidate)
{
    const QString s = normalizeTypographicQuotes(candidate);
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i >= s.size() || s[i] != QLatin1Char('{'))
        return std::nullopt;
    const qsizetype open = i;
    int depth = 1;
    bool inString = false;
    bool escaped = false;
    for (++i; i < s.size(); ++i) {
        const QChar c = s[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (inString)
                escaped = true;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = !inString;
            continue;
        }
        if (inString)
            continue;
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth == 0) {
                const qsizetype lineFeeds = QStringView(s).left(i + 1).count(QLatin1Char('\n'));
                return ScannedObject{s.mid(open, i - open + 1), 1 + lineFeeds};
            }
        }
    }
    return std::nullopt;
}

// A member that may be missing or null, and otherwise must be a string.
bool readOptionalString(const QJsonObject& object, QLatin1String key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

std::optional<QUrl> httpURL(const std::optional<QString>& text)
{
    const std::optional<QString> trimmed = trimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    const QUrl url(*trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

enum class GroupOutcome { group, invalid, nothing };

GroupOutcome makeImageGroup(const QString& objectText, StructuredImageGroup& out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(normalizeTypographicQuotes(objectText).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return GroupOutcome::invalid;
    const QJsonObject object = document.object();

    std::optional<QString> id, layout, position;
    if (!readOptionalString(object, QLatin1String("id"), id)
        || !readOptionalString(object, QLatin1String("layout"), layout)
        || !readOptionalString(object, QLatin1String("position"), position))
        return GroupOutcome::invalid;
    const QJsonValue images = object.value(QLatin1String("images"));
    if (!images.isArray())
        return GroupOutcome::invalid;

    QList<StructuredImageGroup::Item> items;
    const QJsonArray array = images.toArray();
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return GroupOutcome::invalid;
        const QJsonObject image = element.toObject();
        std::optional<QString> url, alt, caption, link;
        if (!readOptionalString(image, QLatin1String("url"), url)
            || !readOptionalString(image, QLatin1String("alt"), alt)
            || !readOptionalString(image, QLatin1String("caption"), caption)
            || !readOptionalString(image, QLatin1String("link"), link))
            return GroupOutcome::invalid;
        // An unusable address skips the image, while a wrongly typed member above fails the
        // whole object; `out` is only written once everything has decoded.
        const std::optional<QUrl> imageURL = httpURL(url);
        if (!imageURL)
            continue;
        items.append({*imageURL, trimmedNonEmpty(alt), trimmedNonEmpty(caption), httpURL(link)});
    }
    if (items.isEmpty())
        return GroupOutcome::nothing;

    const std::optional<QString> trimmedID = trimmedNonEmpty(id);
    out = {trimmedID ? *trimmedID : items.first().url.toString(), items};
    return GroupOutcome::group;
}

} // namespace

namespace AssistantStructuredContentParser {

ImageGroupExtraction extractImageGroups(QStringView body)
{
    const QStringList lines = body.toString().split(QLatin1Char('\n'));
    QStringList bodyLines;
    QStringList pending;
    ImageGroupExtraction result;

    auto flush = [&] {
        const QString text = collapseBlankLineRuns(pending.join(QLatin1Char('\n'))).trimmed();
        pending.clear();
        if (!text.isEmpty())
            result.blocks.append(AssistantStructuredContentBlock::markdown(text));
    };

    qsizetype i = 0;
    while (i < lines.size()) {
        const std::optional<QString> remainder = headingRemainder(lines[i]);
        if (!remainder) {
            bodyLines.append(lines[i]);
            pending.append(lines[i]);
            ++i;
            continue;
        }
        flush();
        QStringList candidateParts{*remainder};
        candidateParts.append(lines.mid(i + 1));
        const std::optional<ScannedObject> scanned = scanJSONObject(candidateParts.join(QLatin1Char('\n')));
        if (!scanned)
            break; // the heading and everything after it are dropped
        const qsizetype n = scanned->lineCount;
        StructuredImageGroup group;
        switch (makeImageGroup(scanned->text, group)) {
        case GroupOutcome::group:
            result.imageGroups.append(group);
            result.blocks.append(AssistantStructuredContentBlock::imageGroup(group));
            break;
        case GroupOutcome::invalid: {
            const QStringList blockLines = lines.mid(i, n);
            bodyLines.append(blockLines);
            pending.append(blockLines);
            break;
        }
        case GroupOutcome::nothing:
            break;
        }
        i += n;
    }
    flush();
    result.bodyText = collapseBlankLineRuns(bodyLines.join(QLatin1Char('\n'))).trimmed();
    return result;
}

AssistantStructuredContentParseResult parse(QStringView text)
{
    const QString normalized = replytext::normalizeLineEndings(text.toString());
    AssistantActionsExtraction actions = extractAssistantActions(normalized);
    ImageGroupExtraction groups = extractImageGroups(actions.body);
    return {std::move(groups.bodyText), std::move(actions.actions), std::move(groups.imageGroups),
            std::move(groups.blocks)};
}

} // namespace AssistantStructuredContentParser

} // namespace velmor
