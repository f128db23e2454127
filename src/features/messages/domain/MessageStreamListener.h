#pragma once

#include "features/messages/domain/MessageStreamingEvent.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace velmor {

// An object that receives the chat socket's events (a chat view model).
class MessageStreamListener {
public:
    virtual ~MessageStreamListener() = default;
    virtual void handleStreamEvent(const MessageStreamingEvent& event) = 0;
};

// A listener that takes thread events only for the threads it shows or keeps.
class MessageStreamScopedListener : public MessageStreamListener {
public:
    virtual bool acceptsStreamEvents(const QString& threadID) const = 0;
};

// The handle of one listener registration.
struct MessageStreamListenerToken {
    QUuid id;

    bool operator==(const MessageStreamListenerToken&) const = default;
};

inline size_t qHash(const MessageStreamListenerToken& token, size_t seed = 0)
{
    return qHash(token.id, seed);
}

} // namespace velmor
