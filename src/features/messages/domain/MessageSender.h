#pragma once

#include <QString>

#include <optional>

namespace velmor {

// The author of a message; raw values are the wire strings.
enum class MessageSender { user, assistant, system };

QString toString(MessageSender sender);
// Exact, case-sensitive match ("Assistant" is no sender).
std::optional<MessageSender> messageSenderFromString(const QString& raw);

} // namespace velmor
