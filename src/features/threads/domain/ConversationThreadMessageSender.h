#pragma once

#include "backend/JSONDecoding.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmor {

enum class ConversationThreadMessageSender { user, assistant, system };

// "user", "assistant", "system".
QString toString(ConversationThreadMessageSender sender);
// Exactly one of the three raw values, else nothing.
std::optional<ConversationThreadMessageSender> conversationThreadMessageSenderFromString(QStringView raw);

size_t qHash(ConversationThreadMessageSender sender, size_t seed = 0);

template<>
struct JsonReader<ConversationThreadMessageSender> {
    static ConversationThreadMessageSender read(const QJsonValue& json);
};
template<>
struct JsonValueWriter<ConversationThreadMessageSender> {
    static QJsonValue write(ConversationThreadMessageSender sender) { return toString(sender); }
};

} // namespace velmor
