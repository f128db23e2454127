#include "features/messages/data/ChatSocketFrames.h"

#include "features/documents/domain/TrimmedNonEmpty.h"

namespace velmor {

using namespace Qt::StringLiterals;

QJsonObject makeSendMessageFrame(const SendMessageRequest& request)
{
    QJsonObject frame{
        {u"action"_s, u"send_message"_s},
        {u"thread_id"_s, request.threadID.value_or(QString())},
        {u"model"_s, request.model},
        {u"model_name"_s, request.modelName},
        {u"user_message"_s, request.userMessage},
        {u"user_wrapper"_s, request.userWrapper},
        {u"summary_update_instant"_s, request.summaryUpdateInstant.value_or(false)},
    };
    if (const auto effort = trimmedNonEmpty(request.reasoningEffort))
        frame.insert(u"reasoning_effort"_s, *effort);
    if (const auto verbosity = trimmedNonEmpty(request.verbosity))
        frame.insert(u"verbosity"_s, *verbosity);
    if (request.threadType)
        frame.insert(u"thread_type"_s, *request.threadType);
    if (request.projectID)
        frame.insert(u"project_id"_s, *request.projectID);
    if (request.messageID)
        frame.insert(u"message_id"_s, *request.messageID);
    return frame;
}

QJsonObject makeCancelThreadFrame(const QString& threadID, const QString& taskID)
{
    return {{u"action"_s, u"cancel_thread"_s}, {u"task_id"_s, taskID}, {u"thread_id"_s, threadID}};
}

} // namespace velmor
