#include "features/chat/runtime/ChatThreadRecordMapping.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"
#include "features/tasks/data/TaskSummaryResponse.h"
#include "features/threads/domain/ConversationThreadKind.h"
#include "features/threads/domain/ThreadMappingError.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velmor {

namespace {

MessageSender chatSender(ConversationThreadMessageSender sender)
{
    switch (sender) {
    case ConversationThreadMessageSender::user:
        return MessageSender::user;
    case ConversationThreadMessageSender::assistant:
        return MessageSender::assistant;
    case ConversationThreadMessageSender::system:
        return MessageSender::system;
    }
    return MessageSender::user;
}

ConversationThreadMessageSender recordSender(MessageSender sender)
{
    switch (sender) {
    case MessageSender::user:
        return ConversationThreadMessageSender::user;
    case MessageSender::assistant:
        return ConversationThreadMessageSender::assistant;
    case MessageSender::system:
        return ConversationThreadMessageSender::system;
    }
    return ConversationThreadMessageSender::user;
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

AnyCodable::Object decodeMetadata(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError::dataCorrupted(QStringLiteral("The stored metadata is not JSON."));
    if (!document.isObject())
        throw DecodingError::typeMismatch(QLatin1StringView("object"));
    return AnyCodable::objectFromJson(document.object());
}

} // namespace

Thread makeThread(const ConversationThreadDetails& details, const QList<ConversationThreadMessage>& messages)
{
    Thread thread;
    thread.threadID = details.id.rawValue;
    thread.userID = details.ownerUserID;
    thread.llmProvider = details.llmProvider;
    thread.model = details.modelID;
    thread.name = details.name;
    thread.type = toString(details.kind == ConversationThreadKind::unknown ? ConversationThreadKind::message
                                                                           : details.kind);
    thread.projectID = details.projectID;
    thread.isVisible = details.isVisible;
    thread.needSync.reset();
    thread.realtime_active = details.isRealtimeActive;
    thread.status = details.status;
    thread.createdAt = details.createdAt.value_or(distantPast());
    thread.updatedAt = details.updatedAt.value_or(distantPast());
    thread.messages = makeMessages(messages);
    thread.taskSummaryBuilder = std::make_shared<TaskSummaryBuilder>();
    thread.messageMode = MessageMode::task;
    thread.threadInteractionMode = ThreadInteractionMode::text;
    return thread;
}

QList<Message> makeMessages(const QList<ConversationThreadMessage>& messages)
{
    QList<Message> result;
    result.reserve(messages.size());
    for (const ConversationThreadMessage& record : messages)
        result << makeChatMessage(record);
    return result;
}

Message makeChatMessage(const ConversationThreadMessage& record)
{
    Message message;
    message.id = record.id;
    message.messageID = record.id;
    message.threadID = record.threadID.rawValue;
    message.sender = chatSender(record.sender);
    message.model = record.modelID;
    for (const ConversationThreadContentPart& part : record.content)
        message.content << makeContentPart(part);
    if (record.reasoning)
        message.reasoning = ReasoningPart{record.reasoning->effort,
                                          {record.reasoning->summaryText, record.reasoning->summaryType}};
    message.verbosity = record.verbosity;
    message.type = record.type;
    message.timestamp = formatServerDate(record.createdAt);
    message.createdAt = record.createdAt;
    if (record.metadataJSON)
        message.metadata = decodeMetadata(*record.metadataJSON);
    message.isFavorite = record.isFavorite;
    message.isRead = record.isRead;
    message.favoriteAt = record.favoriteAt;
    message.readAt = record.readAt;
    message.stateUpdatedAt = record.stateUpdatedAt;
    return message;
}

ConversationThreadMessage makeThreadMessage(const Message& message, const QString& fallbackThreadID)
{
    const QString messageID = message.messageID.value_or(message.id).trimmed();
    if (messageID.isEmpty())
        throw ThreadMappingError::missingField(QStringLiteral("messageID"));
    const QString threadID = message.threadID.value_or(fallbackThreadID).trimmed();
    if (threadID.isEmpty())
        throw ThreadMappingError::missingField(QStringLiteral("threadID"));
    std::optional<QDateTime> createdAt = message.createdAt;
    if (!createdAt || !createdAt->isValid())
        createdAt = parseServerDate(message.timestamp, false);
    if (!createdAt)
        throw ThreadMappingError::invalidDate(QStringLiteral("message.createdAt"), message.timestamp.value_or(QString()));

    ConversationThreadMessage record;
    record.id = messageID;
    record.threadID = ConversationThreadID(threadID);
    record.sender = recordSender(message.sender);
    record.modelID = message.model;
    for (const ContentPart& part : message.content)
        record.content << ConversationThreadContentPart::fromResponse(part);
    if (message.reasoning)
        record.reasoning = ConversationThreadReasoning{message.reasoning->effort, message.reasoning->summary.text,
                                                       message.reasoning->summary.type};
    record.verbosity = message.verbosity;
    record.type = message.type;
    record.createdAt = *createdAt;
    if (message.metadata)
        record.metadataJSON = QJsonDocument(AnyCodable::toJson(*message.metadata)).toJson(QJsonDocument::Compact);
    record.isFavorite = message.isFavorite;
    record.isRead = message.isRead;
    record.favoriteAt = message.favoriteAt;
    record.readAt = message.readAt;
    record.stateUpdatedAt = message.stateUpdatedAt;
    return record;
}

ShareLink makeShareLink(const ConversationThreadShareLink& link)
{
    ShareLink result;
    result.shareID = link.shareID;
    result.shareToken = link.shareToken;
    if (link.expiresAt)
        result.expiresAt = formatServerDate(*link.expiresAt);
    if (link.shareURL)
        result.shareURL = link.shareURL->toString(QUrl::FullyEncoded);
    return result;
}

QList<JobTask> makeJobTasks(const QList<ConversationThreadTask>& tasks)
{
    QList<JobTask> result;
    result.reserve(tasks.size());
    for (const ConversationThreadTask& task : tasks) {
        JobTask job{task.taskID, task.status, task.taskName, task.createdAt, task.startedAt, task.completedAt, {}};
        if (task.summaryPayload)
            job.summary = decodeStoredTaskSummary(*task.summaryPayload);
        result << job;
    }
    return result;
}

} // namespace velmor
