#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// What a chat sends to start the assistant's reply in a thread.
struct SendMessageRequest {
    QString model;
    QString modelName;
    std::optional<QString> threadID; // empty string on the wire when not given
    QString userMessage;
    QString userWrapper;
    std::optional<QString> reasoningEffort; // sent trimmed, only when not blank
    std::optional<QString> verbosity;       // sent trimmed, only when not blank
    std::optional<QString> threadType;      // sent as given (an empty string too)
    std::optional<QString> projectID;       // sent as given
    std::optional<QString> messageID;       // sent as given
    std::optional<bool> summaryUpdateInstant;
};

// The "send_message" frame: "action", "thread_id", "model", "model_name", "user_message",
// "user_wrapper" and "summary_update_instant" always; the optional keys only as described above.
QJsonObject makeSendMessageFrame(const SendMessageRequest& request);

// The "cancel_thread" frame: exactly "action", "task_id" and "thread_id".
QJsonObject makeCancelThreadFrame(const QString& threadID, const QString& taskID);

} // namespace velmor
