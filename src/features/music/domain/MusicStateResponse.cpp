#include "features/music/domain/MusicStateResponse.h"

#include "backend/JSONDecoding.h"

namespace velmor {

MusicTrackResponse MusicTrackResponse::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    MusicTrackResponse track;
    track.id = d.optionalString("id");
    track.title = d.optionalString("title");
    track.artist = d.optionalString("artist");
    track.album = d.optionalString("album");
    track.artworkURL = d.optionalString("artwork_url");
    track.source = d.optionalString("source");
    track.durationMs = d.optionalInt("duration_ms");
    if (const std::optional<QJsonObject> extras = d.optionalObject("extras"))
        track.extras = AnyCodable::objectFromJson(*extras);
    return track;
}

MusicStateResponse MusicStateResponse::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    MusicStateResponse state;
    state.playerState = d.optionalString("player_state");
    state.action = d.optionalString("action");
    state.positionMs = d.optionalInt("position_ms");
    state.durationMs = d.optionalInt("duration_ms");
    state.queueIndex = d.optionalInt("queue_index");
    state.queueSize = d.optionalInt("queue_size");
    state.shuffle = d.optionalBool("shuffle");
    state.repeatMode = d.optionalString("repeat_mode");
    state.seekTargetMs = d.optionalInt("seek_target_ms");
    state.current = d.decodeIfPresent<MusicTrackResponse>("current");
    state.queue = d.optionalArray<MusicTrackResponse>("queue");
    state.errorCode = d.optionalString("error_code");
    state.errorMessage = d.optionalString("error_message");
    return state;
}

} // namespace velmor
