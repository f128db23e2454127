#pragma once

#include "backend/AuthError.h"
#include "features/messages/data/ChatSocketFrames.h"
#include "features/messages/data/MessageResponse.h"
#include "features/messages/data/StreamPayloads.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmor {

// The reports of the streaming service, one settable handler per kind. An empty handler drops
// its reports. Handlers run on the GUI thread and must not block.
struct MessageStreamingCallbacks {
    using ObjectHandler = std::function<void(const QJsonObject&)>;
    using TextHandler = std::function<void(const QString&)>;

    std::function<void(const StreamStartPayload&)> onStartStream;
    std::function<void(const StreamContentPayload&)> onStreamContent;
    std::function<void(const StreamEndPayload&)> onEndStream;
    TextHandler onUpdateThreadName;
    std::function<void(const MessageResponse&)> onNewAssistantMessage;
    ObjectHandler onUpdateThread;
    TextHandler onThreadCancelled;
    ObjectHandler onTimelineNodeStarted;   // never raised by the service
    ObjectHandler onTimelineItemDelta;     // never raised by the service
    ObjectHandler onTimelineNodeCompleted; // never raised by the service
    ObjectHandler onTimelineNodeFailed;    // never raised by the service
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    TextHandler onError;
    ObjectHandler onStartThreadName; // never raised by the service
    ObjectHandler onCreateTask;
    ObjectHandler onStartTask;
    ObjectHandler onEndTask;
    ObjectHandler onThreadNameCreated;
};

// The chat socket as the stream coordinator and the chats see it.
class MessageStreamingServiceProtocol {
public:
    // Success is an empty error.
    using ConnectCompletion = std::function<void(std::optional<AuthError>)>;

    virtual ~MessageStreamingServiceProtocol() = default;

    // Opens the socket unless one is already open or opening. The completion is always called
    // later on the GUI thread, never from within connect.
    virtual void connect(const QString& token, ConnectCompletion completion) = 0;
    virtual void disconnect() = 0;
    // The socket runs, has opened, and its last pong (or its opening) is at most
    // tolerance + 25 s old.
    virtual bool isConnectionAlive(double toleranceSeconds) const = 0;
    virtual void sendMessage(const SendMessageRequest& request) = 0;
    virtual void cancelThread(const QString& threadID, const QString& taskID) = 0;

    virtual MessageStreamingCallbacks& callbacks() = 0;
};

} // namespace velmor
