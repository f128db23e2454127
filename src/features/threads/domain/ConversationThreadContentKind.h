#pragma once

#include "backend/JSONDecoding.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velmor {

// The type of a stored content part. The first nine raw values are exactly the chat content
// types (note "quizcard" and "flashcard" without an underscore); `unknown` stands for a type
// outside them and only comes from mappings of other forms.
enum class ConversationThreadContentKind {
    text,
    imageURL,
    audioURL,
    videoURL,
    file,
    quizCard,
    flashCard,
    musicState,
    computerUse,
    unknown,
};

QString toString(ConversationThreadContentKind kind);
// Exactly one of the ten raw values (letter case counts), else nothing.
std::optional<ConversationThreadContentKind> conversationThreadContentKindFromString(QStringView raw);

size_t qHash(ConversationThreadContentKind kind, size_t seed = 0);

// In JSON a kind is its raw value; any other string fails (no fallback to `unknown`).
template<>
struct JsonReader<ConversationThreadContentKind> {
    static ConversationThreadContentKind read(const QJsonValue& json);
};
template<>
struct JsonValueWriter<ConversationThreadContentKind> {
    static QJsonValue write(ConversationThreadContentKind kind) { return toString(kind); }
};

} // namespace velmor
