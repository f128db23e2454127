#include "features/music/domain/MusicState.h"

#include "backend/CanonicalURL.h"
#include "backend/JSONDecoding.h"

#include <QHashFunctions>

namespace velmor {

namespace {

template<class Enum>
struct EnumName {
    Enum value;
    const char* raw;
};

constexpr EnumName<MusicSource> kSources[] = {{MusicSource::appleMusic, "apple_music"},
                                              {MusicSource::local, "local"},
                                              {MusicSource::remoteURL, "remote_url"},
                                              {MusicSource::unknown, "unknown"}};
constexpr EnumName<MusicPlayerState> kPlayerStates[] = {{MusicPlayerState::playing, "playing"},
                                                        {MusicPlayerState::paused, "paused"},
                                                        {MusicPlayerState::stopped, "stopped"},
                                                        {MusicPlayerState::loading, "loading"},
                                                        {MusicPlayerState::error, "error"}};
constexpr EnumName<MusicRepeatMode> kRepeatModes[] = {
    {MusicRepeatMode::off, "off"}, {MusicRepeatMode::one, "one"}, {MusicRepeatMode::all, "all"}};
constexpr EnumName<MusicErrorCode> kErrorCodes[] = {{MusicErrorCode::notAuthorized, "not_authorized"},
                                                    {MusicErrorCode::noSubscription, "no_subscription"},
                                                    {MusicErrorCode::regionBlocked, "region_blocked"},
                                                    {MusicErrorCode::notFound, "not_found"},
                                                    {MusicErrorCode::networkError, "network_error"},
                                                    {MusicErrorCode::playbackFailed, "playback_failed"},
                                                    {MusicErrorCode::fileUnavailable, "file_unavailable"},
                                                    {MusicErrorCode::badRequest, "bad_request"},
                                                    {MusicErrorCode::unknown, "unknown"}};

template<class Enum, size_t N>
QString rawValue(const EnumName<Enum> (&table)[N], Enum value)
{
    for (const auto& entry : table) {
        if (entry.value == value)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

template<class Enum, size_t N>
std::optional<Enum> fromRaw(const EnumName<Enum> (&table)[N], const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    for (const auto& entry : table) {
        if (*raw == QLatin1String(entry.raw))
            return entry.value;
    }
    return std::nullopt;
}

DecodingError unknownValue(const char* key)
{
    DecodingError e = DecodingError::dataCorrupted(QStringLiteral("not one of the known values"));
    e.prependKey(QLatin1StringView(key));
    return e;
}

// A member that, when present, must hold one of the enumeration's raw values.
template<class Enum, size_t N>
std::optional<Enum> optionalEnum(const JsonDecoder& d, const char* key, const EnumName<Enum> (&table)[N])
{
    const std::optional<QString> raw = d.optionalString(key);
    if (!raw)
        return std::nullopt;
    const std::optional<Enum> value = fromRaw(table, raw);
    if (!value)
        throw unknownValue(key);
    return value;
}

template<class Enum, size_t N>
Enum requiredEnum(const JsonDecoder& d, const char* key, const EnumName<Enum> (&table)[N])
{
    const std::optional<Enum> value = fromRaw(table, d.requiredString(key));
    if (!value)
        throw unknownValue(key);
    return *value;
}

template<class T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, 1, *value) : ::qHash(0, seed);
}

size_t hashEnum(auto value, size_t seed)
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace

QString toString(MusicSource value) { return rawValue(kSources, value); }
QString toString(MusicPlayerState value) { return rawValue(kPlayerStates, value); }
QString toString(MusicRepeatMode value) { return rawValue(kRepeatModes, value); }
QString toString(MusicErrorCode value) { return rawValue(kErrorCodes, value); }
std::optional<MusicSource> musicSourceFromString(const QString& raw) { return fromRaw(kSources, raw); }
std::optional<MusicPlayerState> musicPlayerStateFromString(const QString& raw) { return fromRaw(kPlayerStates, raw); }
std::optional<MusicRepeatMode> musicRepeatModeFromString(const QString& raw) { return fromRaw(kRepeatModes, raw); }
std::optional<MusicErrorCode> musicErrorCodeFromString(const QString& raw) { return fromRaw(kErrorCodes, raw); }

MusicTrack MusicTrack::makeFromResponse(const MusicTrackResponse& response)
{
    MusicTrack track;
    track.id = response.id;
    track.title = response.title;
    track.artist = response.artist;
    track.album = response.album;
    track.artworkURL = canonicalURL(response.artworkURL);
    track.source = fromRaw(kSources, response.source).value_or(MusicSource::unknown);
    track.durationMs = response.durationMs;
    track.extras = response.extras;
    return track;
}

MusicTrack MusicTrack::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    MusicTrack track;
    track.id = d.optionalString("id");
    track.title = d.optionalString("title");
    track.artist = d.optionalString("artist");
    track.album = d.optionalString("album");
    if (const std::optional<QString> artwork = d.optionalString("artworkURL")) {
        track.artworkURL = canonicalURL(artwork);
        if (!track.artworkURL) {
            DecodingError e = DecodingError::dataCorrupted(QStringLiteral("not a URL"));
            e.prependKey("artworkURL");
            throw e;
        }
    }
    track.source = requiredEnum(d, "source", kSources);
    track.durationMs = d.optionalInt("durationMs");
    if (const std::optional<QJsonObject> extras = d.optionalObject("extras"))
        track.extras = AnyCodable::objectFromJson(*extras);
    return track;
}

QJsonObject MusicTrack::toJson() const
{
    JsonWriter w;
    w.set("id", id).set("title", title).set("artist", artist).set("album", album);
    if (artworkURL)
        w.set("artworkURL", artworkURL->toString(QUrl::FullyEncoded));
    w.set("source", toString(source)).set("durationMs", durationMs);
    if (extras)
        w.set("extras", AnyCodable::toJson(*extras));
    return std::move(w).object();
}

bool MusicTrack::operator==(const MusicTrack& other) const
{
    return id == other.id && title == other.title && artist == other.artist && album == other.album
        && artworkURL == other.artworkURL && source == other.source && durationMs == other.durationMs;
}

MusicState MusicState::makeFromResponse(const MusicStateResponse& response)
{
    MusicState state;
    state.playerState = fromRaw(kPlayerStates, response.playerState).value_or(MusicPlayerState::stopped);
    state.action = response.action;
    state.positionMs = response.positionMs;
    state.durationMs = response.durationMs;
    state.queueIndex = response.queueIndex;
    state.queueSize = response.queueSize;
    state.shuffle = response.shuffle;
    state.repeatMode = fromRaw(kRepeatModes, response.repeatMode);
    state.seekTargetMs = response.seekTargetMs;
    if (response.current)
        state.current = MusicTrack::makeFromResponse(*response.current);
    if (response.queue) {
        QList<MusicTrack> queue;
        queue.reserve(response.queue->size());
        for (const MusicTrackResponse& track : *response.queue)
            queue.append(MusicTrack::makeFromResponse(track));
        state.queue = std::move(queue);
    }
    state.errorCode = fromRaw(kErrorCodes, response.errorCode).value_or(MusicErrorCode::unknown);
    state.errorMessage = response.errorMessage;
    return state;
}

MusicState MusicState::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    MusicState state;
    state.playerState = requiredEnum(d, "playerState", kPlayerStates);
    state.action = d.optionalString("action");
    state.positionMs = d.optionalInt("positionMs");
    state.durationMs = d.optionalInt("durationMs");
    state.queueIndex = d.optionalInt("queueIndex");
    state.queueSize = d.optionalInt("queueSize");
    state.shuffle = d.optionalBool("shuffle");
    state.repeatMode = optionalEnum(d, "repeatMode", kRepeatModes);
    state.seekTargetMs = d.optionalInt("seekTargetMs");
    state.current = d.decodeIfPresent<MusicTrack>("current");
    state.queue = d.optionalArray<MusicTrack>("queue");
    state.errorCode = optionalEnum(d, "errorCode", kErrorCodes);
    state.errorMessage = d.optionalString("errorMessage");
    return state;
}

QJsonObject MusicState::toJson() const
{
    JsonWriter w;
    w.set("playerState", toString(playerState))
        .set("action", action)
        .set("positionMs", positionMs)
        .set("durationMs", durationMs)
        .set("queueIndex", queueIndex)
        .set("queueSize", queueSize)
        .set("shuffle", shuffle);
    if (repeatMode)
        w.set("repeatMode", toString(*repeatMode));
    w.set("seekTargetMs", seekTargetMs).set("current", current).set("queue", queue);
    if (errorCode)
        w.set("errorCode", toString(*errorCode));
    w.set("errorMessage", errorMessage);
    return std::move(w).object();
}

size_t qHash(const MusicTrack& track, size_t seed)
{
    seed = hashOptional(track.id, seed);
    seed = hashOptional(track.title, seed);
    seed = hashOptional(track.artist, seed);
    seed = hashOptional(track.album, seed);
    seed = hashOptional(track.artworkURL, seed);
    seed = hashEnum(track.source, seed);
    return hashOptional(track.durationMs, seed);
}

size_t qHash(const MusicState& state, size_t seed)
{
    seed = hashEnum(state.playerState, seed);
    seed = hashOptional(state.action, seed);
    seed = hashOptional(state.positionMs, seed);
    seed = hashOptional(state.durationMs, seed);
    seed = hashOptional(state.queueIndex, seed);
    seed = hashOptional(state.queueSize, seed);
    seed = hashOptional(state.shuffle, seed);
    seed = state.repeatMode ? hashEnum(*state.repeatMode, ::qHash(1, seed)) : ::qHash(0, seed);
    seed = hashOptional(state.seekTargetMs, seed);
    seed = hashOptional(state.current, seed);
    seed = state.queue ? qHashRange(state.queue->begin(), state.queue->end(), ::qHash(1, seed)) : ::qHash(0, seed);
    seed = state.errorCode ? hashEnum(*state.errorCode, ::qHash(1, seed)) : ::qHash(0, seed);
    return hashOptional(state.errorMessage, seed);
}

} // namespace velmor
