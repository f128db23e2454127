#pragma once

#include <QDateTime>

#include <functional>

namespace velmor {

// The wall clock of the model area (UTC); tests put a fixed one in its place.
using ModelClock = std::function<QDateTime()>;

inline ModelClock systemModelClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace velmor
