#include "backend/JSONDecoding.h"
#include "features/music/domain/MusicState.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

MusicState fromWire(const char* json)
{
    return MusicState::makeFromResponse(MusicStateResponse::fromJson(object(json)));
}

TEST(MusicState, MappingFromTheWire)
{
    const MusicState empty = fromWire("{}");
    EXPECT_EQ(empty.playerState, MusicPlayerState::stopped);
    EXPECT_EQ(empty.errorCode, MusicErrorCode::unknown);
    EXPECT_FALSE(empty.queue || empty.current || empty.repeatMode || empty.action);

    const MusicState state = fromWire(R"({"player_state": "PLAYING", "error_code": "oops", "repeat_mode": "twice",
        "queue": [], "current": {"source": "cd", "artwork_url": "https://x/a.png"}})");
    EXPECT_EQ(state.playerState, MusicPlayerState::stopped);
    EXPECT_EQ(state.errorCode, MusicErrorCode::unknown);
    EXPECT_FALSE(state.repeatMode);
    ASSERT_TRUE(state.queue);
    EXPECT_TRUE(state.queue->isEmpty());
    EXPECT_EQ(state.current->source, MusicSource::unknown);
    EXPECT_EQ(state.current->artworkURL, QUrl("https://x/a.png"));

    for (const char* json : {R"({"position_ms": "12"})", R"({"shuffle": 1})", R"({"queue": [{"duration_ms": 1.5}]})",
                             R"({"current": {"extras": []}})"})
        EXPECT_THROW(MusicStateResponse::fromJson(object(json)), DecodingError) << json;
}

TEST(MusicTrack, ExtrasTakeNoPartInEquality)
{
    MusicTrack a = MusicTrack::makeFromResponse(MusicTrackResponse::fromJson(object(R"({"id": "1", "title": "T", "source": "local", "extras": {"url": "a"}})")));
    MusicTrack b = a;
    b.extras = AnyCodable::Object{{"url", "b"}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.title = QStringLiteral("U");
    EXPECT_NE(a, b);
}

TEST(MusicState, OwnJsonForm)
{
    EXPECT_THROW(MusicTrack::fromJson(object(R"({"title": "T"})")), DecodingError);
    const MusicTrack track = MusicTrack::fromJson(object(R"({"title": "T", "source": "remote_url"})"));
    EXPECT_EQ(track.source, MusicSource::remoteURL);
    EXPECT_FALSE(track.id || track.artworkURL || track.durationMs || track.extras);

    const MusicState state = fromWire(R"({"player_state": "paused", "position_ms": 5, "repeat_mode": "one",
        "queue": [{"title": "T", "source": "apple_music", "extras": {"query": "q"}}]})");
    const QJsonObject json = state.toJson();
    EXPECT_EQ(json.value("playerState").toString(), "paused");
    EXPECT_EQ(json.value("errorCode").toString(), "unknown");
    EXPECT_EQ(MusicState::fromJson(json), state);
    EXPECT_THROW(MusicState::fromJson(object(R"({"playerState": "paused", "repeatMode": "sometimes"})")), DecodingError);
}

} // namespace
