#include "features/threads/data/ThreadMapping.h"

#include "backend/AnyCodable.h"
#include "backend/ServerDate.h"
#include "features/documents/domain/TrimmedNonEmpty.h"
#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadSupplementalMappingError.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace velmor {

namespace {

template<class Error>
QString required(const std::optional<QString>& text, const QString& field)
{
    auto trimmed = trimmedNonEmpty(text);
    if (!trimmed)
        throw Error::missingField(field);
    return std::move(*trimmed);
}

template<class Error>
QString required(const QString& text, const QString& field)
{
    return required<Error>(std::optional<QString>(text), field);
}

template<class Error>
std::optional<QDateTime> optionalDate(const std::optional<QString>& text, const QString& field)
{
    const auto trimmed = trimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    auto date = parseServerDate(*trimmed, false);
    if (!date)
        throw Error::invalidDate(field, *trimmed);
    return date;
}

std::optional<QUrl> optionalWebAddress(const std::optional<QString>& text, const QString& field)
{
    const auto trimmed = trimmedNonEmpty(text);
    if (!trimmed)
        return std::nullopt;
    const QUrl url(*trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw ThreadSupplementalMappingError::invalidURL(field, *trimmed);
    return url;
}

ConversationThreadKind threadKind(const std::optional<QString>& type)
{
    if (!type)
        return ConversationThreadKind::message;
    return conversationThreadKindFromString(*type).value_or(ConversationThreadKind::unknown);
}

// Summaries and full records share every rule; only their types differ.
template<class Result, class Response>
Result mapThreadRecord(const Response& response, const QString& fallbackUserID)
{
    using E = ThreadMappingError;
    Result result;
    result.id = ConversationThreadID(required<E>(response.threadID, QStringLiteral("thread_id")));
    result.ownerUserID = trimmedNonEmpty(response.userID).value_or(fallbackUserID);
    result.name = response.name.value_or(QString());
    result.kind = threadKind(response.type);
    result.projectID = trimmedNonEmpty(response.projectID);
    result.llmProvider = response.llmProvider;
    result.modelID = trimmedNonEmpty(response.model);
    result.isVisible = response.isVisible.value_or(true);
    result.isRealtimeActive = response.realtimeActive.value_or(false);
    result.status = trimmedNonEmpty(response.status);
    result.createdAt = optionalDate<E>(response.createdAt, QStringLiteral("created_at"));
    result.updatedAt = optionalDate<E>(response.updatedAt, QStringLiteral("updated_at"));
    return result;
}

} // namespace

ConversationThreadSummary mapThreadSummary(const ConversationThreadSummaryResponseDTO& response,
                                           const QString& fallbackUserID)
{
    return mapThreadRecord<ConversationThreadSummary>(response, fallbackUserID);
}

ConversationThreadDetails mapThreadDetails(const ConversationThreadResponseDTO& response, const QString& fallbackUserID)
{
    return mapThreadRecord<ConversationThreadDetails>(response, fallbackUserID);
}

ConversationThreadMessage mapThreadMessage(const MessageResponse& response, const ConversationThreadID& threadID)
{
    using E = ThreadMappingError;
    ConversationThreadMessage message;
    message.id = required<E>(response.messageID, QStringLiteral("message_id"));
    message.threadID = ConversationThreadID(trimmedNonEmpty(response.threadID).value_or(threadID.rawValue));

    const QString timestampField = QStringLiteral("message.timestamp");
    if (!response.timestamp)
        throw E::invalidDate(timestampField, QString());
    const auto createdAt = parseServerDate(*response.timestamp, false);
    if (!createdAt)
        throw E::invalidDate(timestampField, *response.timestamp);
    message.createdAt = *createdAt;

    const auto sender = conversationThreadMessageSenderFromString(response.sender);
    if (!sender)
        throw E::invalidMessage(QStringLiteral("sender"));
    message.sender = *sender;

    for (const auto& wirePart : response.content) {
        if (const auto part = ContentPart::fromResponse(wirePart))
            message.content.append(ConversationThreadContentPart::fromResponse(*part));
    }

    message.modelID = response.model;
    if (response.reasoning) {
        message.reasoning = ConversationThreadReasoning{response.reasoning->effort, response.reasoning->summary.text,
                                                        response.reasoning->summary.type};
    }
    message.verbosity = response.verbosity;
    message.type = response.type;
    if (response.metadata)
        message.metadataJSON = QJsonDocument(AnyCodable::toJson(*response.metadata)).toJson(QJsonDocument::Compact);
    message.isFavorite = response.isFavorite.value_or(false);
    message.isRead = response.isRead.value_or(message.sender == ConversationThreadMessageSender::user);
    message.favoriteAt = optionalDate<E>(response.favoriteAt, QStringLiteral("message.favorite_at"));
    message.readAt = optionalDate<E>(response.readAt, QStringLiteral("message.read_at"));
    message.stateUpdatedAt = optionalDate<E>(response.stateUpdatedAt, QStringLiteral("message.state_updated_at"));
    return message;
}

QList<ConversationThreadMessage> mapThreadMessages(const QList<MessageResponse>& responses,
                                                   const ConversationThreadID& threadID)
{
    QList<ConversationThreadMessage> messages;
    messages.reserve(responses.size());
    for (const auto& response : responses)
        messages.append(mapThreadMessage(response, threadID));
    std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
    return messages;
}

QList<ConversationThreadTask> mapThreadTasks(const ConversationThreadTasksResponseDTO& response,
                                             const ConversationThreadID& threadID)
{
    if (const auto answered = trimmedNonEmpty(response.threadID); answered && *answered != threadID.rawValue)
        throw ThreadSupplementalMappingError::responseIdentityMismatch(QStringLiteral("thread_id"), threadID.rawValue,
                                                                       *answered);
    QList<ConversationThreadTask> tasks;
    if (!response.tasks)
        return tasks;
    tasks.reserve(response.tasks->size());
    for (const auto& task : *response.tasks)
        tasks.append(mapThreadTask(task));
    return tasks;
}

ConversationThreadTask mapThreadTask(const ConversationThreadTaskResponseDTO& response)
{
    using E = ThreadSupplementalMappingError;
    ConversationThreadTask task;
    if (response.summary)
        task.summaryPayload = response.summary->toJsonText();
    task.taskID = trimmedNonEmpty(response.taskID);
    task.status = trimmedNonEmpty(response.status);
    task.taskName = trimmedNonEmpty(response.taskName);
    task.createdAt = optionalDate<E>(response.createdAt, QStringLiteral("task.created_at"));
    task.startedAt = optionalDate<E>(response.startedAt, QStringLiteral("task.started_at"));
    task.completedAt = optionalDate<E>(response.completedAt, QStringLiteral("task.completed_at"));
    return task;
}

ConversationThreadMessageUserState mapMessageUserState(const ConversationThreadMessageUserStateResponseDTO& response)
{
    using E = ThreadSupplementalMappingError;
    ConversationThreadMessageUserState state;
    state.userID = required<E>(response.userID, QStringLiteral("user_id"));
    state.threadID = ConversationThreadID(required<E>(response.threadID, QStringLiteral("thread_id")));
    state.messageID = required<E>(response.messageID, QStringLiteral("message_id"));
    state.readAt = optionalDate<E>(response.readAt, QStringLiteral("read_at"));
    state.favoriteAt = optionalDate<E>(response.favoriteAt, QStringLiteral("favorite_at"));
    state.createdAt = optionalDate<E>(response.createdAt, QStringLiteral("created_at"));
    state.updatedAt = optionalDate<E>(response.updatedAt, QStringLiteral("updated_at"));
    state.isRead = response.isRead;
    state.isFavorite = response.isFavorite;
    return state;
}

ConversationThreadShareLink mapShareLink(const ConversationThreadShareLinkResponseDTO& response)
{
    using E = ThreadSupplementalMappingError;
    ConversationThreadShareLink link;
    link.shareID = required<E>(response.shareID, QStringLiteral("share_id"));
    link.shareToken = required<E>(response.shareToken, QStringLiteral("share_token"));
    link.expiresAt = optionalDate<E>(response.expiresAt, QStringLiteral("expires_at"));
    link.shareURL = optionalWebAddress(response.shareURL, QStringLiteral("share_url"));
    return link;
}

MappedFavoriteMessagesPage mapFavoriteMessagesPage(const ConversationThreadFavoriteMessagesResponseDTO& response,
                                                   const std::optional<ConversationThreadID>& threadFilter)
{
    const QString threadField = QStringLiteral("message.thread_id");
    MappedFavoriteMessagesPage page;
    page.messages.reserve(response.messages.size());
    for (const auto& wire : response.messages) {
        std::optional<QString> threadID = trimmedNonEmpty(wire.threadID);
        if (!threadID && threadFilter)
            threadID = threadFilter->rawValue;
        if (!threadID)
            throw ThreadSupplementalMappingError::missingField(threadField);
        ConversationThreadMessage message = mapThreadMessage(wire, ConversationThreadID(*threadID));
        if (threadFilter && message.threadID != *threadFilter)
            throw ThreadSupplementalMappingError::responseIdentityMismatch(threadField, threadFilter->rawValue,
                                                                           message.threadID.rawValue);
        page.messages.append(std::move(message));
    }
    page.limit = response.limit;
    page.nextCursor = trimmedNonEmpty(response.nextCursor);
    page.hasMore = response.hasMore;
    return page;
}

} // namespace velmor
