#include "features/messages/data/ServerFrame.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velmor {

namespace {

using namespace Qt::StringLiterals;

// Keys as the frames spell them; compared exactly.
constexpr QLatin1StringView kThreadID("thread_id");
constexpr QLatin1StringView kTaskID("task_id");
constexpr QLatin1StringView kMessageID("message_id");
constexpr QLatin1StringView kType("type");
constexpr QLatin1StringView kEvent("event");
constexpr QLatin1StringView kThreadName("thread_name");

// The value under `key` when it is a string.
bool stringMember(const QJsonObject& frame, QLatin1StringView key, QJsonValue& out)
{
    out = frame.value(key);
    return out.isString();
}

std::optional<QString> optionalString(const QJsonObject& frame, QLatin1StringView key)
{
    const QJsonValue value = frame.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The task frames hand over their checked IDs and the whole frame.
template<class Frame>
std::optional<ServerFrame> taskFrame(const QJsonObject& frame, bool needsTaskID)
{
    QJsonValue threadID, taskID;
    if (!stringMember(frame, kThreadID, threadID))
        return std::nullopt;
    QJsonObject payload{{kThreadID, threadID}};
    if (needsTaskID) {
        if (!stringMember(frame, kTaskID, taskID))
            return std::nullopt;
        payload.insert(kTaskID, taskID);
    }
    payload.insert(kEvent, frame);
    return ServerFrame{Frame{std::move(payload)}};
}

} // namespace

std::optional<ServerFrame> ServerFrame::decode(const QByteArray& utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return decode(document.object());
}

std::optional<ServerFrame> ServerFrame::decode(const QJsonObject& frame)
{
    const QJsonValue eventValue = frame.value(kEvent);
    if (!eventValue.isString()) {
        const QJsonValue error = frame.value("error"_L1);
        if (!error.isString())
            return std::nullopt;
        return ServerFrame{Error{error.toString()}};
    }

    const QString event = eventValue.toString();
    QJsonValue a, b;

    // The stream frames come first: they are nearly all of the traffic.
    if (event == "stream"_L1) {
        if (!stringMember(frame, kThreadID, a) || !stringMember(frame, kType, b))
            return std::nullopt;
        return ServerFrame{StreamContentPayload{a.toString(), b.toString(), frame, optionalString(frame, "content"_L1)}};
    }
    if (event == "start_stream"_L1) {
        if (!stringMember(frame, kThreadID, a) || !stringMember(frame, kMessageID, b))
            return std::nullopt;
        return ServerFrame{StreamStartPayload{a.toString(), b.toString()}};
    }
    if (event == "end_stream"_L1) {
        if (!stringMember(frame, kThreadID, a) || !stringMember(frame, kMessageID, b))
            return std::nullopt;
        return ServerFrame{StreamEndPayload{a.toString(), optionalString(frame, kThreadName), b.toString(),
                                            optionalString(frame, "model"_L1),
                                            optionalString(frame, "reasoning_effort"_L1),
                                            optionalString(frame, "verbosity"_L1), optionalString(frame, "status"_L1)}};
    }
    if (event == "task.created"_L1)
        return taskFrame<CreateTask>(frame, true);
    if (event == "task.started"_L1)
        return taskFrame<StartTask>(frame, false);
    if (event == "task.completed"_L1)
        return taskFrame<EndTask>(frame, false);
    if (event == "thread"_L1) {
        if (!stringMember(frame, kThreadID, a) || !stringMember(frame, kType, b))
            return std::nullopt;
        return ServerFrame{UpdateThread{QJsonObject{{kThreadID, a}, {kType, b}}}};
    }
    if (event == "update_thread_name"_L1) {
        if (!stringMember(frame, kThreadName, a))
            return std::nullopt;
        return ServerFrame{UpdateThreadName{a.toString()}};
    }
    if (event == "new_assistant_message"_L1) {
        // The message is decoded straight from the parsed object; its tolerant decoding cannot
        // fail once "message" is an object, so there is nothing to re-serialise or report.
        std::optional<MessageResponse> message = MessageResponse::decode(frame.value("message"_L1));
        if (!message)
            return std::nullopt;
        return ServerFrame{NewAssistantMessage{std::move(*message)}};
    }
    if (event == "thread_cancelled"_L1) {
        if (!stringMember(frame, kThreadID, a))
            return std::nullopt;
        return ServerFrame{ThreadCancelled{a.toString()}};
    }
    if (event == "thread_name_created"_L1) {
        if (!stringMember(frame, kThreadID, a) || !stringMember(frame, kThreadName, b))
            return std::nullopt;
        return ServerFrame{ThreadNameCreated{QJsonObject{{kThreadID, a}, {kThreadName, b}}}};
    }
    return std::nullopt;
}

} // namespace velmor
