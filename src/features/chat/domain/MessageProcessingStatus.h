#pragma once

#include <QHashFunctions>

namespace velmor {

// The stage of a thread's current send-and-stream exchange; `waitaction` is the resting stage and
// `endStream` marks an exchange whose reply has ended.
enum class MessageProcessingStatus {
    waitaction,
    sendMessage,
    startStream,
    streamMessage,
    endStream,
    timout,
};

inline size_t qHash(MessageProcessingStatus status, size_t seed = 0)
{
    return ::qHash(static_cast<int>(status), seed);
}

} // namespace velmor
