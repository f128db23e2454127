#pragma once

#include "features/messages/data/MessageResponse.h"
#include "features/messages/data/StreamPayloads.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace velmor {

// What listeners of the chat socket receive, on the GUI thread. Values own their data.
class MessageStreamingEvent {
public:
    using StartStream = StreamStartPayload;
    using StreamContent = StreamContentPayload;
    using EndStream = StreamEndPayload;
    struct UpdateThreadName {
        QString name;
    };
    struct NewAssistantMessage {
        MessageResponse message;
    };
    struct UpdateThread {
        QJsonObject payload;
    };
    struct ThreadCancelled {
        QString threadID;
    };
    struct Error {
        QString message;
    };
    struct StartThreadName {
        QJsonObject payload;
    };
    struct CreateTask {
        QJsonObject payload;
    };
    struct StartTask {
        QJsonObject payload;
    };
    struct EndTask {
        QJsonObject payload;
    };
    struct ThreadNameCreated {
        QJsonObject payload;
    };
    struct Connected {};
    struct Disconnected {};

    using Value = std::variant<StartStream, StreamContent, EndStream, UpdateThreadName, NewAssistantMessage, UpdateThread,
                               ThreadCancelled, Error, StartThreadName, CreateTask, StartTask, EndTask, ThreadNameCreated,
                               Connected, Disconnected>;

    template<class T>
        requires std::is_constructible_v<Value, T&&>
    MessageStreamingEvent(T&& value) : m_value(std::forward<T>(value))
    {
    }

    const Value& value() const { return m_value; }
    template<class T>
    const T* get() const
    {
        return std::get_if<T>(&m_value);
    }
    template<class T>
    bool is() const
    {
        return std::holds_alternative<T>(m_value);
    }

private:
    Value m_value;
};

} // namespace velmor
