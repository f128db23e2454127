#include "features/messages/data/QuizCardResponse.h"

#include "backend/JSONDecoding.h"

namespace velmor {

// Members are read in the order of the records, so the first broken rule is the one reported.

QuizCardResponse::Choice QuizCardResponse::Choice::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    Choice choice;
    choice.text = d.requiredString("text");
    choice.id = d.requiredString("id");
    return choice;
}

QuizCardResponse::Interaction QuizCardResponse::Interaction::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    Interaction interaction;
    interaction.attempts = d.optionalInt("attempts");
    interaction.mode = d.requiredString("mode");
    interaction.shuffle = d.optionalBool("shuffle");
    return interaction;
}

QuizCardResponse::Grading::Scoring QuizCardResponse::Grading::Scoring::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    Scoring scoring;
    scoring.correct = d.optionalInt("correct");
    scoring.wrong = d.optionalInt("wrong");
    return scoring;
}

QuizCardResponse::Grading QuizCardResponse::Grading::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    Grading grading;
    grading.correct = d.requiredArray<QString>("correct");
    grading.scoring = d.decodeIfPresent<Scoring>("scoring");
    grading.partial = d.optionalBool("partial");
    return grading;
}

QuizCardResponse::Feedback QuizCardResponse::Feedback::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    Feedback feedback;
    feedback.revealMode = d.optionalString("revealMode");
    feedback.explanation = d.optionalString("explanation");
    feedback.hint = d.optionalString("hint");
    return feedback;
}

QuizCardResponse::A11y QuizCardResponse::A11y::fromJson(const QJsonObject& json)
{
    return {JsonDecoder(json).optionalString("ariaLabelStem")};
}

QuizCardResponse::Card QuizCardResponse::Card::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    Card card;
    card.id = d.optionalString("id");
    card.locale = d.optionalString("locale");
    card.stem = d.requiredString("stem");
    card.choices = d.requiredArray<Choice>("choices");
    card.interaction = d.decode<Interaction>("interaction");
    card.grading = d.decode<Grading>("grading");
    card.feedback = d.decodeIfPresent<Feedback>("feedback");
    card.a11y = d.decodeIfPresent<A11y>("a11y");
    return card;
}

QuizCardResponse::NextPreview QuizCardResponse::NextPreview::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    NextPreview preview;
    preview.previewStem = d.optionalString("previewStem");
    preview.candidateId = d.optionalString("candidateId");
    return preview;
}

QuizCardResponse QuizCardResponse::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    QuizCardResponse response;
    response.packetID = d.optionalString("packet_id");
    response.cards = d.requiredArray<Card>("cards");
    response.nextPreview = d.decodeIfPresent<NextPreview>("nextPreview");
    return response;
}

} // namespace velmor
