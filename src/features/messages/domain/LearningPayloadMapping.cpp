#include "features/messages/domain/LearningPayloadMapping.h"

#include "features/documents/domain/TrimmedNonEmpty.h"

#include <QUuid>

namespace velmor {

QuizCardModel quizCardModelFromResponse(const QuizCardResponse::Card& card)
{
    QuizCardModel model;
    model.id = card.id ? *card.id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    model.type = QStringLiteral("quiz_card");
    model.locale = card.locale;
    model.stem = card.stem;
    model.choices.reserve(card.choices.size());
    for (const QuizCardResponse::Choice& choice : card.choices)
        model.choices.append({choice.id, choice.text, std::nullopt});

    model.interaction.mode = card.interaction.mode.toLower() == QLatin1String("multiple") ? InteractionMode::multiple
                                                                                          : InteractionMode::single;
    model.interaction.shuffle = card.interaction.shuffle;
    model.interaction.attempts = card.interaction.attempts;

    model.grading.correct = card.grading.correct;
    if (card.grading.scoring)
        model.grading.scoring = ScoringSpec{card.grading.scoring->correct, card.grading.scoring->wrong};
    model.grading.partial = card.grading.partial;

    if (card.feedback) {
        FeedbackSpec feedback;
        feedback.hint = card.feedback->hint;
        feedback.explanation = card.feedback->explanation;
        if (card.feedback->revealMode)
            feedback.revealMode = revealModeFromString(card.feedback->revealMode->toLower());
        model.feedback = feedback;
    }
    if (card.a11y)
        model.a11y = A11ySpec{card.a11y->ariaLabelStem};
    return model;
}

QuizDeckInput quizDeckInputFromResponse(const QuizCardResponse& response)
{
    QuizDeckInput deck;
    deck.cards.reserve(response.cards.size());
    for (const QuizCardResponse::Card& card : response.cards)
        deck.cards.append(quizCardModelFromResponse(card));
    if (response.nextPreview && response.nextPreview->previewStem)
        deck.nextPreview = CandidatePreview{std::nullopt, *response.nextPreview->previewStem};
    return deck;
}

std::optional<FlashCardPayload> flashCardPayloadFromResponse(const FlashCardResponse& response)
{
    FlashCardPayload payload;
    for (const FlashCardResponse::Card& card : response.cards) {
        const std::optional<QString> front = trimmedNonEmpty(card.front);
        const std::optional<QString> back = trimmedNonEmpty(card.back);
        if (!front || !back)
            continue;
        payload.cards.append({*front, *back, trimmedNonEmpty(card.hint)});
    }
    if (payload.cards.isEmpty())
        return std::nullopt;
    return payload;
}

} // namespace velmor
