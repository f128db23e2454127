#include "features/messages/domain/Message.h"

#include "features/documents/domain/TrimmedNonEmpty.h"
#include "features/replytext/domain/AssistantActions.h"
#include "features/replytext/domain/AssistantStructuredContentParser.h"
#include "features/replytext/domain/ReplyDirectives.h"

#include <QJsonDocument>
#include <QStringList>

namespace velmor {

namespace {

std::optional<QByteArray> sortedKeyJSON(const std::optional<AnyCodable::Object>& metadata)
{
    if (!metadata)
        return std::nullopt;
    // QJsonObject keeps its keys sorted at every level, so the compact text is canonical.
    return QJsonDocument(AnyCodable::toJson(*metadata)).toJson(QJsonDocument::Compact);
}

} // namespace

bool Message::operator==(const Message& other) const
{
    if (id != other.id || messageID != other.messageID || threadID != other.threadID || sender != other.sender
        || model != other.model || content != other.content || reasoning != other.reasoning
        || verbosity != other.verbosity || type != other.type || timestamp != other.timestamp
        || createdAt != other.createdAt || isFavorite != other.isFavorite || isRead != other.isRead
        || favoriteAt != other.favoriteAt || readAt != other.readAt || stateUpdatedAt != other.stateUpdatedAt)
        return false;
    // Encoded only once everything else matched.
    return sortedKeyJSON(metadata) == sortedKeyJSON(other.metadata);
}

QString Message::assistantPlainText() const
{
    if (sender != MessageSender::assistant)
        return {};
    QStringList texts;
    for (const ContentPart& part : content) {
        if (part.type() != ContentPart::ContentType::text)
            continue;
        const std::optional<QString> wrapper = trimmedNonEmpty(part.wrapper);
        const QString source = wrapper ? *wrapper : part.text.value_or(QString());
        if (!isBlank(source))
            texts.append(source);
    }
    return texts.join(QLatin1Char('\n'));
}

QString Message::assistantBodyText() const
{
    if (sender != MessageSender::assistant)
        return {};
    QStringList texts;
    for (const ContentPart& part : content) {
        if (part.type() != ContentPart::ContentType::text)
            continue;
        std::optional<QString> source = trimmedNonEmpty(part.wrapper);
        if (!source)
            source = trimmedNonEmpty(part.text);
        QString text = stripSearchDirectiveLines(source.value_or(QString()));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text = extractAssistantActions(text).body;
        text = AssistantStructuredContentParser::extractImageGroups(text).bodyText;
        if (!isBlank(text))
            texts.append(text);
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace velmor
