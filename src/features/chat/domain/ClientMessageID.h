#pragma once

#include <QString>

#include <functional>

namespace velmor {

// A fresh identifier for an outgoing message, made before the service has seen it: 24 lowercase
// hexadecimal characters, the creation second since 1970 as a big-endian 32-bit number followed
// by 8 bytes from the system's secure random source. Callable from any thread.
QString makeClientMessageID();

// The same with a given clock (seconds since 1970). A time outside the 32-bit range is clamped
// to it, so the call never fails.
QString makeClientMessageID(double secondsSince1970);

} // namespace velmor
