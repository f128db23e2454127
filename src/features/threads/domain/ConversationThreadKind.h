#pragma once

#include "backend/JSONDecoding.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmor {

// The kind of a thread; the raw values are the service's thread types.
enum class ConversationThreadKind { message, project, event, unknown };

// "message", "project", "event", "unknown".
QString toString(ConversationThreadKind kind);
// Exactly one of the four raw values (letter case counts, nothing trimmed), else nothing.
std::optional<ConversationThreadKind> conversationThreadKindFromString(QStringView raw);

size_t qHash(ConversationThreadKind kind, size_t seed = 0);

// In JSON a kind is its raw value; any other string fails.
template<>
struct JsonReader<ConversationThreadKind> {
    static ConversationThreadKind read(const QJsonValue& json);
};
template<>
struct JsonValueWriter<ConversationThreadKind> {
    static QJsonValue write(ConversationThreadKind kind) { return toString(kind); }
};

} // namespace velmor
