#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace velmor {

// A thread's identifier. In JSON it is the string itself.
struct ConversationThreadID {
    QString rawValue;

    ConversationThreadID() = default;
    explicit ConversationThreadID(QString raw) : rawValue(std::move(raw)) {}

    // Throws DecodingError unless the value is a string.
    static ConversationThreadID fromJson(const QJsonValue& json);
    QJsonValue toJson() const { return rawValue; }

    bool operator==(const ConversationThreadID&) const = default;
};

inline size_t qHash(const ConversationThreadID& id, size_t seed = 0)
{
    return qHash(id.rawValue, seed);
}

} // namespace velmor

template<>
struct std::hash<velmor::ConversationThreadID> {
    size_t operator()(const velmor::ConversationThreadID& id) const { return qHash(id.rawValue); }
};
