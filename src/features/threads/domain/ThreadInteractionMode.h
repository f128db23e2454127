#pragma once

#include <QHashFunctions>

namespace velmor {

// Whether a thread is conversed with by typing or by voice.
enum class ThreadInteractionMode { text, audio };

inline size_t qHash(ThreadInteractionMode mode, size_t seed = 0)
{
    return ::qHash(static_cast<int>(mode), seed);
}

} // namespace velmor
