#pragma once

#include "backend/AnyCodable.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// A track of a music command as the service sends it. Every key is optional; null counts as
// absent; a present key of another JSON type fails the whole record.
struct MusicTrackResponse {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> artworkURL;
    std::optional<QString> source;
    std::optional<qint64> durationMs;
    std::optional<AnyCodable::Object> extras;

    // Throws DecodingError.
    static MusicTrackResponse fromJson(const QJsonObject& json);
};

// The "music_state" payload of a content part: a player state or command. Decode-only.
struct MusicStateResponse {
    std::optional<QString> playerState;
    std::optional<QString> action;
    std::optional<qint64> positionMs;
    std::optional<qint64> durationMs;
    std::optional<qint64> queueIndex;
    std::optional<qint64> queueSize;
    std::optional<bool> shuffle;
    std::optional<QString> repeatMode;
    std::optional<qint64> seekTargetMs;
    std::optional<MusicTrackResponse> current;
    std::optional<QList<MusicTrackResponse>> queue;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;

    // Throws DecodingError.
    static MusicStateResponse fromJson(const QJsonObject& json);
};

} // namespace velmor
