#pragma once

#include <QHashFunctions>

namespace velmor {

// How a new message of a thread is sent, and how the assistant's reply is shown.
enum class MessageMode { chat, task };

inline size_t qHash(MessageMode mode, size_t seed = 0)
{
    return ::qHash(static_cast<int>(mode), seed);
}

} // namespace velmor
