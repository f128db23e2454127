#pragma once

#include "features/messages/domain/ContentPart.h"
#include "features/threads/domain/ConversationThreadContentKind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

// One typed part of a stored message body.
struct ConversationThreadContentPart {
    ConversationThreadContentKind kind = ConversationThreadContentKind::text;
    std::optional<QString> text;
    std::optional<QString> wrapper;
    std::optional<QString> semanticItem;     // the part's item text
    std::optional<QUrl> resourceURL;         // the media of an image, audio or video part
    std::optional<QString> fileURL;          // a file part's URL
    std::optional<QString> storageKey;       // a file part's storage key
    std::optional<QString> learningPacketID;
    // Quiz-card, flash-card, music-state and computer-use parts: the whole chat content part in
    // its JSON form, since their payloads have no fields here.
    std::optional<QByteArray> richPayload;

    // The chat's content part as a stored part. Throws only what encoding a payload throws.
    static ConversationThreadContentPart fromResponse(const ContentPart& response);

    // {"kind", "text", …, "richPayload" (Base64)}, each optional key only when present. Reading
    // requires one of the ten kinds; a "resourceURL" that is not a URL or a "richPayload" that is
    // not Base64 fails. Throws DecodingError.
    static ConversationThreadContentPart fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const ConversationThreadContentPart&) const = default;
};

size_t qHash(const ConversationThreadContentPart& part, size_t seed = 0);

// The stored part back as the chat's content part: decoded from the rich payload when there is
// one (taking the stored item and packet ID where the payload has none), otherwise built from
// the fields. Throws ThreadMappingError::invalidStructuredContent for an `unknown` part without
// payload, and DecodingError for a payload that does not read.
ContentPart makeContentPart(const ConversationThreadContentPart& threadContentPart);

} // namespace velmor
