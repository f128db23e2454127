#include "TestJson.h"

#include "backend/JSONDecoding.h"
#include "features/messages/data/ContentPartResponse.h"
#include "features/messages/domain/ContentPart.h"
#include "features/messages/domain/ReasoningPart.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velmor;
using velmor::test::object;
using Type = ContentPart::ContentType;

namespace {

std::optional<ContentPart> mapPart(const char* json)
{
    return ContentPart::fromResponse(ContentPartResponse::fromJson(object(json)));
}

TEST(ContentPartMapping, TypeDecidesWhichPayloadIsKept)
{
    EXPECT_FALSE(mapPart(R"({"type": "quiz_card"})"));
    EXPECT_FALSE(mapPart(R"({"type": "Text", "text": "a"})"));
    EXPECT_FALSE(mapPart(R"({"text": "a"})"));

    const auto text = mapPart(R"({"type": "text", "text": "a", "wrapper": "w", "image_url": {"url": "https://x/1"},
                                 "music_state": {"player_state": "playing"}})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "a");
    EXPECT_EQ(text->wrapper, "w");
    EXPECT_FALSE(text->imageURL || text->musicState || text->item);

    const auto image = mapPart(R"({"type": "image_url", "image_url": {"url": "https://x/1.png"}})");
    ASSERT_TRUE(image && image->imageURL);
    EXPECT_EQ(image->imageURL->toString(), "https://x/1.png");
    const auto emptyImage = mapPart(R"({"type": "image_url", "image_url": {"url": ""}})");
    ASSERT_TRUE(emptyImage);
    EXPECT_FALSE(emptyImage->imageURL);

    const auto file = mapPart(R"({"type": "file"})");
    ASSERT_TRUE(file && file->file);
    EXPECT_EQ(file->toJson(), object(R"({"type": "file", "file": {}})"));

    const auto music = mapPart(R"({"type": "music_state", "music_state": {}})");
    ASSERT_TRUE(music && music->musicState);
    EXPECT_EQ(music->musicState->playerState, MusicPlayerState::stopped);
    EXPECT_EQ(music->musicState->errorCode, MusicErrorCode::unknown);
}

TEST(ContentPartMapping, LearningPayloads)
{
    // A quiz part without a payload is still a part.
    const auto bareQuiz = mapPart(R"({"type": "quizcard", "text": "q"})");
    ASSERT_TRUE(bareQuiz);
    EXPECT_FALSE(bareQuiz->quizcard || bareQuiz->learningPacketID);

    const auto quiz = mapPart(R"({"type": "quizcard", "quiz_card": {"packet_id": "p1", "cards": [
        {"stem": "Q", "choices": [{"id": "a", "text": "A"}], "interaction": {"mode": "MULTIPLE", "attempts": 2},
         "grading": {"correct": ["a"]}, "feedback": {"revealMode": "Manual", "hint": "h"}},
        {"id": "c2", "stem": "Q2", "choices": [], "interaction": {"mode": " multiple"}, "grading": {"correct": []},
         "feedback": {"revealMode": "later"}}],
        "nextPreview": {"candidateId": "n", "previewStem": "Next?"}}})");
    ASSERT_TRUE(quiz && quiz->quizcard);
    EXPECT_EQ(quiz->learningPacketID, "p1");
    const QuizDeckInput& deck = *quiz->quizcard;
    ASSERT_EQ(deck.cards.size(), 2);
    EXPECT_EQ(deck.cards[0].id.size(), 36);
    EXPECT_EQ(deck.cards[0].id, deck.cards[0].id.toUpper());
    EXPECT_EQ(deck.cards[0].type, "quiz_card");
    EXPECT_EQ(deck.cards[0].interaction.mode, InteractionMode::multiple);
    EXPECT_EQ(deck.cards[0].interaction.attempts, 2);
    EXPECT_EQ(deck.cards[0].feedback->revealMode, RevealMode::manual);
    EXPECT_EQ(deck.cards[1].id, "c2");
    EXPECT_EQ(deck.cards[1].interaction.mode, InteractionMode::single);
    EXPECT_FALSE(deck.cards[1].feedback->revealMode);
    ASSERT_TRUE(deck.nextPreview);
    EXPECT_EQ(deck.nextPreview->previewStem, "Next?");
    EXPECT_FALSE(deck.nextPreview->candidateId);

    EXPECT_FALSE(mapPart(R"({"type": "flashcard"})"));
    EXPECT_FALSE(mapPart(R"({"type": "flashcard", "flash_card": {"cards": [{"front": " ", "back": "B"}]}})"));
    const auto flash = mapPart(R"({"type": "flashcard", "flash_card": {"cards": [
        {"front": "  F  ", "back": "B\n", "hint": "   "}, {"front": "x"}, {"front": "G", "back": "H", "hint": " a b "}]}})");
    ASSERT_TRUE(flash && flash->flashCard);
    EXPECT_EQ(flash->flashCard->cards,
              (QList<FlashCardItem>{{"F", "B", std::nullopt}, {"G", "H", QStringLiteral("a b")}}));
}

TEST(ContentPartJson, RoundTripsEveryPayload)
{
    ContentPart quiz = *mapPart(R"({"type": "quizcard", "text": "t", "quiz_card": {"packet_id": "p", "cards": [
        {"id": "c", "stem": "Q", "choices": [{"id": "a", "text": "A"}], "interaction": {"mode": "single", "shuffle": true},
         "grading": {"correct": ["a"], "scoring": {"correct": 2}}, "a11y": {}}]}})");
    quiz.item = QStringLiteral("item-1");
    const ContentPart music = *mapPart(R"({"type": "music_state", "music_state": {"player_state": "playing", "queue": [
        {"title": "Song", "source": "remote_url", "artwork_url": "https://x/a.png", "extras": {"url": "https://x/s.mp3"}}],
        "repeat_mode": "all", "position_ms": 1200}})");
    const ContentPart flash = *mapPart(R"({"type": "flashcard", "flash_card": {"cards": [{"front": "F", "back": "B"}]}})");
    const ContentPart computer = *mapPart(R"({"type": "computer_use", "computer_use": {"action": "read_file",
        "params": {"path": "a.txt", "n": 1}, "display": {"title": "Read"}, "requires_confirmation": false}})");
    const ContentPart video = *mapPart(R"({"type": "video_url", "video_url": {"url": "https://x/v.mp4?a=1&b=%20"}})");
    // Characters a URL cannot hold as they stand are encoded once, so the stored form reads back equal.
    const ContentPart oddImage = *mapPart(R"({"type": "image_url", "image_url": {"url": "https://x##frag#/a b/%7e?q=ü"}})");
    ASSERT_TRUE(oddImage.imageURL);

    for (const ContentPart& part : {quiz, music, flash, computer, video, oddImage}) {
        const QJsonObject json = part.toJson();
        SCOPED_TRACE(QJsonDocument(json).toJson().toStdString());
        const ContentPart decoded = ContentPart::fromJson(json);
        EXPECT_EQ(decoded, part);
        EXPECT_EQ(qHash(decoded), qHash(part));
    }
    // Keys of the stored form.
    const QJsonObject quizJson = quiz.toJson();
    EXPECT_TRUE(quizJson.contains("quiz_card") && quizJson.contains("packet_id") && quizJson.contains("item"));
    EXPECT_EQ(quizJson.value("type").toString(), "quizcard");
    EXPECT_TRUE(flash.toJson().contains("flash_card"));
    EXPECT_EQ(music.toJson().value("music_state").toObject().value("playerState").toString(), "playing");
}

TEST(ContentPartJson, DecodingIsStrict)
{
    const char* failing[] = {
        R"({"text": "a"})",
        R"({"type": "quiz_card"})",
        R"({"type": "text", "text": 5})",
        R"({"type": "image_url", "image_url": ""})",
        R"({"type": "file", "file": "x"})",
        R"({"type": "music_state", "music_state": {"playerState": "PLAYING"}})",
        R"({"type": "music_state", "music_state": {"playerState": "playing", "queue": [{"title": "no source"}]}})",
    };
    for (const char* json : failing)
        EXPECT_THROW(ContentPart::fromJson(object(json)), DecodingError) << json;

    const ContentPart nulls = ContentPart::fromJson(object(R"({"type": "image_url", "image_url": null, "text": null})"));
    EXPECT_FALSE(nulls.imageURL || nulls.text);
}

TEST(ContentPartEquality, EveryFieldCounts)
{
    ContentPart a(Type::text);
    a.text = QStringLiteral("x");
    ContentPart b = a;
    EXPECT_EQ(a, b);
    b.item = QStringLiteral("i");
    EXPECT_NE(a, b);
    EXPECT_NE(a, ContentPart(Type::file));
    const QSet<ContentPart> set{a, a, b};
    EXPECT_EQ(set.size(), 2);
}

TEST(ReasoningPartJson, EveryKeyWrittenAndRequired)
{
    const ReasoningPart part{QStringLiteral("high"), {QStringLiteral("sum"), QStringLiteral("summary_text")}};
    EXPECT_EQ(part.toJson(), object(R"({"effort": "high", "summary": {"text": "sum", "type": "summary_text"}})"));
    EXPECT_EQ(ReasoningPart::fromJson(part.toJson()), part);
    EXPECT_THROW(ReasoningPart::fromJson(object(R"({"effort": "high", "summary": {"text": "s"}})")), DecodingError);
}

} // namespace
