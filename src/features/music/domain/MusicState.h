#pragma once

#include "backend/AnyCodable.h"
#include "features/music/domain/MusicStateResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

enum class MusicSource { appleMusic, local, remoteURL, unknown };
enum class MusicPlayerState { playing, paused, stopped, loading, error };
enum class MusicRepeatMode { off, one, all };
enum class MusicErrorCode {
    notAuthorized,
    noSubscription,
    regionBlocked,
    notFound,
    networkError,
    playbackFailed,
    fileUnavailable,
    badRequest,
    unknown,
};

// Raw values are the wire texts ("apple_music", "not_authorized" …); matching is exact.
QString toString(MusicSource value);
QString toString(MusicPlayerState value);
QString toString(MusicRepeatMode value);
QString toString(MusicErrorCode value);
std::optional<MusicSource> musicSourceFromString(const QString& raw);
std::optional<MusicPlayerState> musicPlayerStateFromString(const QString& raw);
std::optional<MusicRepeatMode> musicRepeatModeFromString(const QString& raw);
std::optional<MusicErrorCode> musicErrorCodeFromString(const QString& raw);

struct MusicTrack {
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QUrl> artworkURL;
    MusicSource source = MusicSource::unknown;
    std::optional<qint64> durationMs;
    std::optional<AnyCodable::Object> extras; // free-form; takes no part in equality or hashing

    static MusicTrack makeFromResponse(const MusicTrackResponse& response);

    // Own JSON form, keys equal to the field names; "source" is required and an unknown raw
    // value of any enumeration fails. Throws DecodingError.
    static MusicTrack fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const MusicTrack& other) const;
};

struct MusicState {
    MusicPlayerState playerState = MusicPlayerState::stopped;
    std::optional<QString> action;
    std::optional<qint64> positionMs;
    std::optional<qint64> durationMs;
    std::optional<qint64> queueIndex;
    std::optional<qint64> queueSize;
    std::optional<bool> shuffle;
    std::optional<MusicRepeatMode> repeatMode;
    std::optional<qint64> seekTargetMs;
    std::optional<MusicTrack> current;
    std::optional<QList<MusicTrack>> queue; // an empty queue differs from an absent one
    std::optional<MusicErrorCode> errorCode;
    std::optional<QString> errorMessage;

    // Never fails: unmatched player states give `stopped`, unmatched error codes `unknown`,
    // unmatched repeat modes none.
    static MusicState makeFromResponse(const MusicStateResponse& response);

    static MusicState fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const MusicState&) const = default;
};

size_t qHash(const MusicTrack& track, size_t seed = 0);
size_t qHash(const MusicState& state, size_t seed = 0);

} // namespace velmor
