#include "features/threads/domain/ConversationThreadKind.h"

#include <QHashFunctions>

namespace velmor {

QString toString(ConversationThreadKind kind)
{
    switch (kind) {
    case ConversationThreadKind::message:
        return QStringLiteral("message");
    case ConversationThreadKind::project:
        return QStringLiteral("project");
    case ConversationThreadKind::event:
        return QStringLiteral("event");
    case ConversationThreadKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<ConversationThreadKind> conversationThreadKindFromString(QStringView raw)
{
    for (auto kind : {ConversationThreadKind::message, ConversationThreadKind::project,
                      ConversationThreadKind::event, ConversationThreadKind::unknown}) {
        if (raw == toString(kind))
            return kind;
    }
    return std::nullopt;
}

size_t qHash(ConversationThreadKind kind, size_t seed)
{
    return qHash(toString(kind), seed);
}

ConversationThreadKind JsonReader<ConversationThreadKind>::read(const QJsonValue& json)
{
    const auto kind = conversationThreadKindFromString(readJson<QString>(json));
    if (!kind)
        throw DecodingError::dataCorrupted(QStringLiteral("Not a thread kind."));
    return *kind;
}

} // namespace velmor
