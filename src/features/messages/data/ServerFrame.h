#pragma once

#include "features/messages/data/MessageResponse.h"
#include "features/messages/data/StreamPayloads.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace velmor {

// One server frame of the task socket, decoded by its "event" name with the keys that event
// requires. A frame that is not a JSON object, names an unknown event, or lacks a required key
// (or carries it with another JSON type) is ignored: it decodes to nothing.
struct ServerFrame {
    // {"thread_id", "task_id", "event": the frame}
    struct CreateTask {
        QJsonObject payload;
    };
    // {"thread_id", "event": the frame}
    struct StartTask {
        QJsonObject payload;
    };
    // {"thread_id", "event": the frame}
    struct EndTask {
        QJsonObject payload;
    };
    // {"thread_id", "type"}
    struct UpdateThread {
        QJsonObject payload;
    };
    struct UpdateThreadName {
        QString name;
    };
    struct NewAssistantMessage {
        MessageResponse message;
    };
    struct ThreadCancelled {
        QString threadID;
    };
    // {"thread_id", "thread_name"}
    struct ThreadNameCreated {
        QJsonObject payload;
    };
    // A frame without an event name that carries a string "error".
    struct Error {
        QString message;
    };

    using Value = std::variant<CreateTask, StartTask, EndTask, StreamStartPayload, StreamContentPayload, UpdateThread,
                               StreamEndPayload, UpdateThreadName, NewAssistantMessage, ThreadCancelled,
                               ThreadNameCreated, Error>;
    Value value;

    template<class T>
    const T* get() const
    {
        return std::get_if<T>(&value);
    }

    // Parses the UTF-8 text of one frame once and decodes it.
    static std::optional<ServerFrame> decode(const QByteArray& utf8);
    static std::optional<ServerFrame> decode(const QJsonObject& frame);
};

} // namespace velmor
