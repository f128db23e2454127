#include "features/messages/domain/MessageSender.h"

namespace velmor {

QString toString(MessageSender sender)
{
    switch (sender) {
    case MessageSender::user:
        return QStringLiteral("user");
    case MessageSender::assistant:
        return QStringLiteral("assistant");
    case MessageSender::system:
        return QStringLiteral("system");
    }
    return {};
}

std::optional<MessageSender> messageSenderFromString(const QString& raw)
{
    if (raw == QLatin1String("user"))
        return MessageSender::user;
    if (raw == QLatin1String("assistant"))
        return MessageSender::assistant;
    if (raw == QLatin1String("system"))
        return MessageSender::system;
    return std::nullopt;
}

} // namespace velmor
