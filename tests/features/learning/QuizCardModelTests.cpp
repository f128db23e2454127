#include "backend/JSONDecoding.h"
#include "features/learning/domain/FlashCardPayload.h"
#include "features/learning/domain/QuizDeckInput.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QJsonObject object(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString card(const QString& extra = {}, const QString& interaction = R"({"mode": "single"})")
{
    return R"({"id": "c", "stem": "Q", "choices": [{"id": "a", "text": "A"}], "interaction": )" + interaction
        + R"(, "grading": {"correct": ["a"]})" + extra + "}";
}

TEST(QuizCardModel, StrictDecoding)
{
    struct Case {
        QString json;
        bool decodes;
    };
    const Case cases[] = {
        {card(), true},
        {R"({"stem": "Q", "choices": [], "interaction": {"mode": "single"}, "grading": {"correct": []}})", false},
        {R"({"id": 7, "stem": "Q", "choices": [], "interaction": {"mode": "single"}, "grading": {"correct": []}})", false},
        {R"({"id": "c", "stem": "Q", "interaction": {"mode": "single"}, "grading": {"correct": []}})", false},
        {card({}, "{}"), false},
        {card({}, R"({"mode": "Multiple"})"), false},
        {card({}, R"({"mode": "multi"})"), false},
        {card({}, R"({"mode": "multiple", "attempts": 1.5})"), false},
        {card({}, R"({"mode": "multiple", "attempts": 2.0, "shuffle": null})"), true},
        {card(R"(, "feedback": {"revealMode": "on-submit"})"), false},
        {card(R"(, "feedback": {"revealMode": "manual"})"), true},
        {card(R"(, "image": {})"), false},
        {card(R"(, "image": {"url": "https://x/1.png", "position": "left"})"), false},
        {card(R"(, "image": {"url": "https://x/1.png"})"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        if (c.decodes)
            EXPECT_NO_THROW(QuizCardModel::fromJson(object(c.json)));
        else
            EXPECT_THROW(QuizCardModel::fromJson(object(c.json)), DecodingError);
    }
}

TEST(QuizCardModel, FeedbackPresenceAndRoundTrip)
{
    const QuizCardModel withEmptyFeedback = QuizCardModel::fromJson(object(card(R"(, "feedback": {})")));
    const QuizCardModel withNullFeedback = QuizCardModel::fromJson(object(card(R"(, "feedback": null)")));
    ASSERT_TRUE(withEmptyFeedback.feedback);
    EXPECT_FALSE(withNullFeedback.feedback);
    EXPECT_NE(withEmptyFeedback, withNullFeedback);

    // Only the required keys are written for a minimal card.
    const QJsonObject minimal = withNullFeedback.toJson();
    EXPECT_EQ(minimal.keys(), (QStringList{"choices", "grading", "id", "interaction", "stem"}));
    EXPECT_EQ(minimal.value("interaction").toObject().keys(), QStringList{"mode"});

    QuizCardModel withImage = withEmptyFeedback;
    withImage.choices.first().imageURL = QUrl("https://x/c.png");
    const QuizCardModel decoded = QuizCardModel::fromJson(withImage.toJson());
    EXPECT_NE(decoded, withImage); // the choice image is not part of the JSON form
    EXPECT_EQ(decoded, withEmptyFeedback);
    EXPECT_EQ(QSet<QuizCardModel>({decoded, withEmptyFeedback}).size(), 1);
}

TEST(QuizDeckInput, PreviewNeedsItsStem)
{
    EXPECT_THROW(QuizDeckInput::fromJson(object(R"({"cards": [], "nextPreview": {"candidateId": "x"}})")), DecodingError);
    const QuizDeckInput deck = QuizDeckInput::fromJson(object(R"({"cards": [], "nextPreview": {"previewStem": "Next"}})"));
    ASSERT_TRUE(deck.nextPreview);
    EXPECT_EQ(QuizDeckInput::fromJson(deck.toJson()), deck);
    EXPECT_THROW(QuizDeckInput::fromJson(object("{}")), DecodingError);
}

TEST(FlashCardPayload, StrictJsonForm)
{
    EXPECT_TRUE(FlashCardPayload::fromJson(object(R"({"cards": []})")).cards.isEmpty());
    EXPECT_THROW(FlashCardPayload::fromJson(object("{}")), DecodingError);
    EXPECT_THROW(FlashCardPayload::fromJson(object(R"({"cards": [{"front": "F"}]})")), DecodingError);
    const FlashCardPayload payload = FlashCardPayload::fromJson(object(R"({"cards": [{"front": " F ", "back": "B", "hint": null}]})"));
    EXPECT_EQ(payload.cards.first().front, " F ");
    EXPECT_EQ(payload.toJson(), object(R"({"cards": [{"front": " F ", "back": "B"}]})"));
}

} // namespace
